#include "platform/File_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool Lock_File(int descriptor)
{
    return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
}

bool Same_File(int folder, const std::string &name, int descriptor)
{
    struct stat entry {}, open {};
    return ::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(descriptor, &open) == 0 &&
           entry.st_dev == open.st_dev && entry.st_ino == open.st_ino;
}

int Lock_Unused(int folder, const std::string &name, bool directory)
{
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (directory ? O_DIRECTORY : 0);
    const int descriptor = ::openat(folder, name.c_str(), flags);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    const bool kind = ::fstat(descriptor, &status) == 0 && (directory ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode));
    // The name is looked at again once the lock is held: the file locked may have been replaced
    // by a new one under the same name meanwhile.
    if (kind && Lock_File(descriptor) && Same_File(folder, name, descriptor))
        return descriptor;
    ::close(descriptor);
    return -1;
}
