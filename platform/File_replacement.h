#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Writes a file so that it appears whole or not at all, also in a folder that other users may
// write to (a group's folder, a network share). Every writer of the program goes through here.
//
// The new contents go into a temporary file in a private folder beside the target (in the same
// folder, so the rename stays within one file system): the folder only this user may enter, the
// file created in it with O_EXCL, readable by its owner only, both locked (see File_lock.h) for as
// long as the file is written. Nothing goes by a name that another user could change: the file
// is written, pushed to the disk and given its final mode through its descriptor, and renamed
// from the private folder over the target, relative to descriptors of both folders.
// A failure, an exception or a kill leaves the old file untouched; temporary files that no one
// holds locked any more (their process was killed) are removed from the folder.
//
// The target: a symbolic link is followed to the file it names, also when that file does not
// exist yet; the replacement takes the mode of the file it replaces, or that of a new file. A file
// the user may not write to is not replaced. A device or a pipe is written in place: there is no
// file to keep safe. A folder, or an empty name, is refused.
class File_Replacement {
public:
    // A target named by the user.
    explicit File_Replacement(const std::filesystem::path &path);
    // A file of the program's own, leaf, in a folder it has opened and checked: no link is
    // followed, the file stays readable by its owner only, and anything in its place is replaced;
    // with only_new, the file is put in place only where nothing has that name yet (Commit fails
    // with EEXIST otherwise), so that a name is taken without a moment of an empty file.
    File_Replacement(int folder, const std::string &leaf, bool only_new = false);
    // Without Commit nothing is replaced and nothing is left behind.
    ~File_Replacement();
    File_Replacement(const File_Replacement &) = delete;
    File_Replacement &operator=(const File_Replacement &) = delete;

    // False when the target cannot be written; Error() says why.
    bool Ready() const { return Failure == 0; }
    // The errno of the first step that failed (ENOENT for a missing folder, EROFS, EACCES, ENOSPC,
    // ENAMETOOLONG, EISDIR ...), 0 while none has.
    int Error() const { return Failure; }

    // For a writer that writes through a descriptor: the file to write, open for reading and
    // writing at its start (a device or pipe target itself). -1 when not Ready().
    int Descriptor() const { return File; }

    // For a writer that can only open its output by name (a library that writes its own file):
    // the name to create the file under, inside a folder beside the target that only this user
    // may enter, reached through that folder's descriptor; nothing another user does to the
    // target's folder redirects it. Call it before writing, then Commit. Empty when the private
    // folder cannot be made (Error() says why).
    std::filesystem::path Private_Name();

    // Puts what was written in place of the target. written tells whether the writer wrote
    // everything; when false (or when a step fails) the target stays as it was. True when the
    // target now holds the new contents.
    bool Commit(bool written = true);

    // After a Commit of a file of the program's own: the descriptor of the file now in place,
    // still holding its lock, for the caller to keep for as long as the file is in use. -1 for
    // any other target.
    int Take_Descriptor();

private:
    void Open_Target(const std::string &path);
    void Check_Existing();
    void Create_Temporary();
    bool Fail(int error);
    bool Make_Private_Folder();
    bool Publish(int descriptor);
    bool Copy_Into_Special(int descriptor);
    void Discard();

    bool Own_File = false; // a file of the program's own, see the second constructor
    bool Only_New = false;
    bool Special = false;  // a device or a pipe, written in place
    int Failure = 0;
    int Folder = -1;         // of the target
    std::string Folder_Path; // as given, for a system without /proc
    std::string Leaf;        // the target's name in Folder
    unsigned Final_Mode = 0600;
    int File = -1;         // the temporary file, or the special target
    int Private = -1;      // the private folder the temporary file is made in
    std::string Private_Folder, Private_Name_In_Folder, Private_Leaf;
    bool Committed = false;
};

// The replacement of path by one writer, for the writers that need nothing more. error, when
// given, receives the errno of the failure (0 on success).

// write is given the file to write by descriptor, open at its start; it returns whether it wrote
// everything (it does not close the descriptor).
bool Replace_File_Through(const std::filesystem::path &path, const std::function<bool(int file)> &write,
                          int *error = nullptr);

// write is given the name to create the new file under (see Private_Name) and returns whether it
// wrote everything: the way for a library that opens its output by name.
bool Replace_File(const std::filesystem::path &path,
                  const std::function<bool(const std::filesystem::path &file)> &write, int *error = nullptr);

// Removes from the folder open at descriptor folder the temporary files and private folders of
// replacements that were killed: those whose lock no one holds. A replacement does this in its
// target's folder before it starts; the recovery copies' folder has it done when its leftovers
// are looked for, so a copy killed while being written leaves nothing behind.
void Remove_Stale_Temporaries(int folder);
