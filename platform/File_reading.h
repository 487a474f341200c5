#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

struct File_Reading;

// The bytes of a file, read whole into memory of their own.
class File_Contents {
public:
    File_Contents() = default;
    ~File_Contents();
    File_Contents(File_Contents &&other) noexcept;
    File_Contents &operator=(File_Contents &&other) noexcept;
    File_Contents(const File_Contents &) = delete;
    File_Contents &operator=(const File_Contents &) = delete;

    std::string_view Bytes() const { return {Start, Size}; }
    // The bytes before offset are not read again: their memory goes back to the system at once,
    // so that a large file and what is made of it do not take memory twice. It goes back in whole
    // huge pages (2 MiB on most machines), so the last piece before offset may stay a while. The
    // bytes before offset may read as anything afterwards; those from offset on stay as they are.
    void Let_Go_Before(std::size_t offset);

private:
    friend File_Reading Read_Whole_File(const std::filesystem::path &path, int64_t largest);
    File_Contents(char *start, std::size_t reserved) : Start(start), Reserved(reserved) {}

    char *Start = nullptr;
    std::size_t Size = 0;     // bytes of the file
    std::size_t Reserved = 0; // bytes of memory held for them
    std::size_t Let_Go = 0;   // bytes at the start whose memory went back
};

// What reading a file whole gave.
struct File_Reading {
    enum Outcome {
        Read,
        Cannot_Open, // Error, as the system gave it
        Is_Folder,
        Not_A_File, // a pipe, a device or a socket, which is never read
        Read_Error, // Error, as the system gave it
        Too_Large,  // the file's Size bytes are more than the reading was allowed, or (Error
                    // ENOMEM) than the memory it could have
    };
    Outcome What = Cannot_Open;
    int Error = 0;    // the errno of a failed open or read
    int64_t Size = 0; // of the file in bytes, as the system tells it before reading; once read, what was read
    File_Contents Contents;
};

// Reads the regular file at path from start to end. Anything else is not read: a folder reads as
// nothing, and a pipe or a device could keep the caller waiting, in the open or in the reading.
// A file of more than largest bytes is refused before any of it is read (one that the system
// tells no size for, when it turns out longer).
File_Reading Read_Whole_File(const std::filesystem::path &path, int64_t largest);
