/*
 * Thin wrappers over the POSIX file calls that keep no state between calls. The two opening
 * functions hand a descriptor to the caller, who passes it to the others and ends it with
 * Close_File. Read_At and Write_At leave the file's own place alone, while Write_All moves it on.
 */
#include "platform/Open_file.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int Open_Scratch_File(const std::filesystem::path &folder)
{
    const std::string where = folder.empty() ? "." : folder.string();
    const int file = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file >= 0)
        return file;
    // A file system without unnamed files: the name goes at once.
    std::string name = where + "/.tk360r-scratch-XXXXXX";
    // mkostemp puts the chosen letters into name itself, so the unlink below gets the real name.
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(name.c_str());
    return named;
}

int Open_For_Writing(const std::filesystem::path &path)
{
    // Without O_TRUNC, shorter new content leaves the old tail until Set_File_Size cuts it.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
}

int64_t Read_At(int file, void *data, std::size_t size, int64_t offset)
{
    for (;;) {
        const ssize_t got = ::pread(file, data, size, offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

int64_t Write_At(int file, const void *data, std::size_t size, int64_t offset)
{
    for (;;) {
        const ssize_t written = ::pwrite(file, data, size, offset);
        if (written >= 0 || errno != EINTR)
            return written;
    }
}

bool Write_All(int file, const void *data, std::size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(file, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        // A write that takes nothing sets no errno and would repeat forever, so it ends here as a
        // full disk.
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        // With 4 of 10 bytes written, the next round starts at byte 4 with 6 left.
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool Set_File_Size(int file, int64_t size)
{
    return ::ftruncate(file, size) == 0;
}

bool Close_File(int file)
{
    return ::close(file) == 0;
}

File_Owner Owner_Of(int file)
{
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return {};
    // Either write bit is enough: mode 0664 counts as writable by others, 0644 does not.
    return {true, status.st_uid == ::geteuid(), status.st_uid == 0, (status.st_mode & (S_IWGRP | S_IWOTH)) != 0};
}

int64_t Modified_Time(int file)
{
    struct stat status {};
    if (::fstat(file, &status) != 0)
        return 0;
    return status.st_mtim.tv_sec * 1000000000LL + status.st_mtim.tv_nsec;
}
