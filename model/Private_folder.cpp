/*
 * Opens the folder first and checks owner and mode on the descriptor, so that the folder checked
 * is the one handed to the caller, even if the path changes meanwhile.
 */
#include "model/Private_folder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates path and the folders above it that are missing, each readable by its owner only.
void Make_Folders(const std::string &path)
{
    // The search starts at 1 to pass over a leading slash: "/a/b/c" makes "/a" and "/a/b" here.
    // Results are ignored, since existing folders fail too and a missing one shows when opened.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

} // namespace

int Open_Private_Folder(const std::string &path, bool create, int &error)
{
    if (create)
        Make_Folders(path);
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        error = errno;
        return -1;
    }
    struct stat status {};
    if (::fstat(folder, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error = EPERM;
        ::close(folder);
        return -1;
    }
    error = 0;
    return folder;
}
