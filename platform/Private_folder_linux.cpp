/*
 * Opens a folder once by its path, checks it through the descriptor, and works on its entries
 * through that same descriptor. Open_Private_Folder comes first, and its caller owns the
 * descriptor the other functions borrow. Opening and renaming report an errno, whereas listing and
 * reading give an empty result on failure and removal reports nothing.
 */
#include "platform/Private_folder.h"

#include "platform/Open_file.h"

#include <cerrno>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates path and the folders above it that are missing, each readable by its owner only.
void Make_Folders(const std::string &path)
{
    // The search starts at 1 to pass over the root slash: "/a/b" makes "/a", then "/a/b". Results
    // are ignored because an existing folder fails too; the open that follows tells whether the
    // folder is there.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

} // namespace

int Open_Private_Folder(const std::filesystem::path &path, bool create, int &error)
{
    if (create)
        Make_Folders(path.string());
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
        return -1;
    }
    const File_Owner owner = Owner_Of(folder);
    if (!owner.Known || !owner.This_User || owner.Others_May_Write) {
        error = EPERM;
        ::close(folder);
        return -1;
    }
    error = 0;
    return folder;
}

std::vector<std::string> Folder_Entries(int folder)
{
    std::vector<std::string> names;
    // closedir also closes the descriptor it works on, so it gets a duplicate and the caller's
    // stays open.
    const int copy = ::dup(folder);
    DIR *const entries = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!entries) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    ::rewinddir(entries); // the copy of the descriptor shares its place in the folder with it
    while (const dirent *entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(entries);
    return names;
}

void Remove_Entry(int folder, const std::string &name)
{
    ::unlinkat(folder, name.c_str(), 0);
}

int Rename_Entry(int folder, const std::string &from, const std::string &to, bool only_new)
{
    // RENAME_NOREPLACE tests and renames in one step, leaving no gap for another process to take
    // the name.
    const int renamed = only_new ? ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE)
                                 : ::renameat(folder, from.c_str(), folder, to.c_str());
    return renamed == 0 ? 0 : errno;
}

std::string Read_Entry(int folder, const std::string &name, std::size_t most)
{
    const int file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return {};
    std::string bytes(most, '\0');
    const ssize_t got = ::read(file, bytes.data(), bytes.size());
    ::close(file);
    // Cut to what one read gave: 30 bytes when most is 100 and the file holds 30, none after a
    // failure.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}
