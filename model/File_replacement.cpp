#include "File_replacement.h"

#include "Process_presence.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Temporary_Prefix = ".tk360r-";
constexpr std::string_view Temporary_Suffix = ".tmp";

// Readable by its owner only until it takes its final mode just before the rename, so a
// private project is never readable by others, not even while it is being written.
int Create_Exclusive(const std::string &name)
{
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

// The process id in a temporary file name of ours (".tk360r-<pid>-<n>.tmp"), 0 for any other name.
long Temporary_Owner(std::string_view leaf)
{
    if (!leaf.starts_with(Temporary_Prefix) || !leaf.ends_with(Temporary_Suffix))
        return 0;
    leaf.remove_prefix(Temporary_Prefix.size());
    leaf.remove_suffix(Temporary_Suffix.size());
    const std::size_t dash = leaf.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == leaf.size())
        return 0;
    long pid = 0;
    const auto [end, error] = std::from_chars(leaf.data(), leaf.data() + dash, pid);
    if (error != std::errc() || end != leaf.data() + dash)
        return 0;
    unsigned long serial = 0;
    const char *last = leaf.data() + leaf.size();
    const auto [serial_end, serial_error] = std::from_chars(leaf.data() + dash + 1, last, serial);
    return serial_error == std::errc() && serial_end == last ? pid : 0;
}

// Temporary files that a save killed half-way left in the folder: their process is gone.
void Remove_Stale_Temporaries(const fs::path &folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    if (error)
        return;
    const long own = Current_Process_Id();
    for (const fs::directory_entry &entry : entries) {
        const long owner = Temporary_Owner(entry.path().filename().string());
        if (owner == 0 || owner == own || Process_Is_Running(owner))
            continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored))
            fs::remove(entry.path(), ignored);
    }
}

// Creates an empty file in the target's folder under a name that nothing else uses, so that
// the rename stays within one file system. Empty when the folder takes no new file.
std::string Create_Temporary(const std::string &target)
{
    static std::atomic<unsigned> counter{0};
    const fs::path folder = fs::path(target).parent_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string leaf = std::string(Temporary_Prefix) + std::to_string(Current_Process_Id()) + "-" +
                                 std::to_string(counter++) + std::string(Temporary_Suffix);
        const std::string name = (folder / leaf).string();
        const int fd = Create_Exclusive(name);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

// A file the user may not write to is not replaced behind their back.
bool May_Replace(const std::string &target)
{
    return ::access(target.c_str(), W_OK) == 0 || errno == ENOENT;
}

// Pushes the written bytes to the disk before the new file replaces the old one.
bool Sync_To_Disk(const std::string &name)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Makes the rename itself durable. Some file systems refuse to sync a folder; the new file
// is in place either way, so the result is not examined.
void Sync_Folder(const std::string &target)
{
    const fs::path folder = fs::path(target).parent_path();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

// Saving through a link replaces the file it points to, not the link.
std::string Resolve_Target(const std::string &path)
{
    std::error_code error;
    if (!fs::is_symlink(fs::path(path), error))
        return path;
    const fs::path resolved = fs::canonical(fs::path(path), error);
    return error ? path : resolved.string();
}

// Devices, pipes and the like are written in place: there is no file to keep safe.
bool Is_Special_File(const std::string &target)
{
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(target), error);
    return !error && fs::exists(status) && !fs::is_regular_file(status);
}

// The process's file creation mask, read without changing it: umask() can only be read by
// setting it, which would race with files other threads create meanwhile.
mode_t Creation_Mask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Umask:"))
            continue;
        unsigned mask = 0;
        const std::size_t digits = line.find_first_of("01234567", 6);
        if (digits != std::string::npos &&
            std::from_chars(line.data() + digits, line.data() + line.size(), mask, 8).ec == std::errc())
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The replacement takes the mode of the file it replaces, or that of a newly created file.
// A file system that keeps no modes leaves the private one, which loses nothing.
void Give_Final_Mode(const std::string &target, const std::string &temporary)
{
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(target), error);
    fs::perms mode = fs::perms(0666) & ~fs::perms(Creation_Mask());
    if (!error && fs::exists(status))
        mode = status.permissions();
    fs::permissions(fs::path(temporary), mode, error);
}

} // namespace

bool Replace_File(const std::string &path, const std::function<bool(const std::string &file)> &write)
{
    std::string temporary;
    try {
        const std::string target = Resolve_Target(path);
        if (!May_Replace(target))
            return false;
        if (Is_Special_File(target))
            return write(target);
        Remove_Stale_Temporaries(fs::path(target).parent_path());
        temporary = Create_Temporary(target);
        if (temporary.empty())
            return false;
        if (write(temporary) && Sync_To_Disk(temporary)) {
            Give_Final_Mode(target, temporary);
            std::error_code error;
            fs::rename(fs::path(temporary), fs::path(target), error);
            if (!error) {
                Sync_Folder(target);
                return true;
            }
        }
    } catch (...) {
        // an exception is a failed write like any other: the temporary file goes
    }
    std::error_code error;
    if (!temporary.empty())
        fs::remove(fs::path(temporary), error);
    return false;
}
