#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

// Files the program holds open by descriptor: for the writers that read and write at given places
// (a package put together from parts), and for judging a file by the one open rather than by a
// name that could change meanwhile. A failure leaves its reason in errno.

// A file with no name in folder (the current folder when empty), readable and writable: it is gone
// with its descriptor, even when the process is killed. -1 when none can be made.
int Open_Scratch_File(const std::filesystem::path &folder);

// The file at path for writing at given places, made readable by its owner only when it is new;
// what it holds stays until it is overwritten or its size set. A pipe without a reader fails at
// once instead of waiting for one. -1 on failure.
int Open_For_Writing(const std::filesystem::path &path);

// Up to size bytes at offset: how many were read or written, 0 at the end of the file on reading,
// -1 on failure. A call that a signal interrupted is repeated.
int64_t Read_At(int file, void *data, std::size_t size, int64_t offset);
int64_t Write_At(int file, const void *data, std::size_t size, int64_t offset);

// All size bytes at the file's own place; false (with errno) when not all could be written.
bool Write_All(int file, const void *data, std::size_t size);

// Cuts or extends the file to size bytes.
bool Set_File_Size(int file, int64_t size);

// False when the last of what was written could not be put in the file (a full disk, a lost
// network share).
bool Close_File(int file);

// Who may change the file open at descriptor file.
struct File_Owner {
    bool Known = false;            // false when the file cannot be examined
    bool This_User = false;        // it belongs to the user the program runs as
    bool Administrator = false;    // it belongs to the system's administrator
    bool Others_May_Write = false; // its group or everyone may write to it
};
File_Owner Owner_Of(int file);

// When the file open at descriptor file was last written, in nanoseconds since 1970; 0 when unknown.
int64_t Modified_Time(int file);
