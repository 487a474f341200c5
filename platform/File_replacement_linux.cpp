#include "platform/File_replacement.h"

#include "platform/File_lock.h"
#include "platform/Open_file.h"
#include "platform/Private_folder.h"
#include "platform/Process.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Temporary_Prefix = ".tk360r-";
constexpr std::string_view Temporary_Suffix = ".tmp";
constexpr std::string_view Private_Suffix = ".d";
constexpr int Most_Links = 40; // as the system follows them

std::atomic<unsigned> Serial{0};

// ".tk360r-<pid>-<n>" followed by suffix: a temporary file or private folder of a save.
bool Is_Temporary_Name(std::string_view leaf, std::string_view suffix)
{
    if (!leaf.starts_with(Temporary_Prefix) || !leaf.ends_with(suffix))
        return false;
    leaf.remove_prefix(Temporary_Prefix.size());
    leaf.remove_suffix(suffix.size());
    const std::size_t dash = leaf.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == leaf.size())
        return false;
    unsigned long pid = 0, serial = 0;
    const auto pid_end = std::from_chars(leaf.data(), leaf.data() + dash, pid);
    const auto serial_end = std::from_chars(leaf.data() + dash + 1, leaf.data() + leaf.size(), serial);
    return pid_end.ec == std::errc() && pid_end.ptr == leaf.data() + dash && serial_end.ec == std::errc() &&
           serial_end.ptr == leaf.data() + leaf.size();
}

std::string Next_Temporary_Name(std::string_view suffix)
{
    return std::string(Temporary_Prefix) + std::to_string(Process_Id()) + "-" + std::to_string(Serial++) +
           std::string(suffix);
}

// Empties and removes the private folder name, open at descriptor.
void Remove_Private_Folder(int folder, const std::string &name, int descriptor)
{
    for (const std::string &entry : Folder_Entries(descriptor))
        Remove_Entry(descriptor, entry);
    if (Same_File(folder, name, descriptor))
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

// Where a link leads, link after link; a name that does not exist (yet) ends the way.
bool Follow_Links(std::string &path)
{
    for (int hop = 0; hop < Most_Links; ++hop) {
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0)
            return true;
        const std::string link(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = link.starts_with('/') || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return false;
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

// A name that reaches the folder open at descriptor through the descriptor itself, so that
// renaming or replacing the folder's own name changes nothing.
std::string Descriptor_Path(int descriptor, const std::string &fallback)
{
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    return ::access(path.c_str(), X_OK) == 0 ? path : fallback;
}

// The name a library writes its file under in the private folder: the target's extension
// stays, for a library that goes by it, and the name stays short.
std::string Private_Leaf_For(const std::string &target_leaf)
{
    constexpr std::size_t Longest_Extension = 16;
    const std::size_t dot = target_leaf.rfind('.');
    if (dot == std::string::npos || dot == 0 || target_leaf.size() - dot > Longest_Extension)
        return "file";
    return "file" + target_leaf.substr(dot);
}

} // namespace

// Temporary files and private folders of saves that were killed: no one holds their lock.
void Remove_Stale_Temporaries(int folder)
{
    for (const std::string &name : Folder_Entries(folder)) {
        const bool file = Is_Temporary_Name(name, Temporary_Suffix);
        const bool private_folder = Is_Temporary_Name(name, Private_Suffix);
        if (!file && !private_folder)
            continue;
        const int locked = Lock_Unused(folder, name, private_folder);
        if (locked < 0)
            continue;
        if (private_folder)
            Remove_Private_Folder(folder, name, locked);
        else
            Remove_Entry(folder, name);
        ::close(locked);
    }
}

File_Replacement::File_Replacement(const std::filesystem::path &path)
{
    Open_Target(path.string());
}

File_Replacement::File_Replacement(int folder, const std::string &leaf, bool only_new)
    : Own_File(true), Only_New(only_new), Leaf(leaf)
{
    Folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (Folder < 0) {
        Fail(errno);
        return;
    }
    Check_Existing();
    Create_Temporary();
}

File_Replacement::~File_Replacement()
{
    Discard();
    for (const int descriptor : {File, Private, Folder})
        if (descriptor >= 0)
            ::close(descriptor);
}

bool File_Replacement::Fail(int error)
{
    if (Failure == 0)
        Failure = error != 0 ? error : EIO;
    return false;
}

void File_Replacement::Open_Target(const std::string &given)
{
    std::string path = given;
    if (path.empty()) {
        Fail(ENOENT);
        return;
    }
    if (!Follow_Links(path)) {
        Fail(ELOOP);
        return;
    }
    const std::size_t slash = path.rfind('/');
    Leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    Folder_Path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (Leaf.empty() || Leaf == "." || Leaf == "..") {
        Fail(EISDIR);
        return;
    }
    Folder = ::open(Folder_Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Folder < 0) {
        Fail(errno);
        return;
    }
    // Found out before anything is written, not at the rename after it.
    const long longest = ::fpathconf(Folder, _PC_NAME_MAX);
    if (longest > 0 && Leaf.size() > static_cast<std::size_t>(longest)) {
        Fail(ENAMETOOLONG);
        return;
    }
    Check_Existing();
    if (!Special)
        Create_Temporary();
}

void File_Replacement::Check_Existing()
{
    struct stat status {};
    if (::fstatat(Folder, Leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            Fail(errno);
        Final_Mode = Own_File ? 0600 : 0666 & ~Creation_Mask();
        return;
    }
    if (S_ISDIR(status.st_mode)) {
        Fail(EISDIR);
        return;
    }
    if (Own_File || S_ISLNK(status.st_mode)) { // a link planted after it was followed is replaced
        Final_Mode = Own_File ? 0600 : 0666 & ~Creation_Mask();
        return;
    }
    if (S_ISREG(status.st_mode)) {
        // A file the user may not write to is not replaced behind their back.
        if (::faccessat(Folder, Leaf.c_str(), W_OK, 0) != 0)
            Fail(errno);
        Final_Mode = status.st_mode & 07777;
        return;
    }
    // A pipe without a reader fails at once instead of keeping the program waiting.
    File = ::openat(Folder, Leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (File < 0) {
        Fail(errno);
        return;
    }
    ::fcntl(File, F_SETFL, ::fcntl(File, F_GETFL) & ~O_NONBLOCK);
    Special = true;
}

void File_Replacement::Create_Temporary()
{
    if (!Ready())
        return;
    Remove_Stale_Temporaries(Folder);
    if (!Make_Private_Folder())
        return;
    Private_Leaf = Private_Leaf_For(Leaf);
    File = ::openat(Private, Private_Leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (File < 0 || !Lock_File(File))
        Fail(errno);
}

// The temporary file lives in a folder of its own that only this user may enter, so that no
// one else can put anything in its place between its creation and its rename.
bool File_Replacement::Make_Private_Folder()
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = Next_Temporary_Name(Private_Suffix);
        if (::mkdirat(Folder, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return Fail(errno);
        }
        // Another user may have put a folder of their own in its place, and another process's
        // clean-up may have taken it for a leftover in the moment before it was locked.
        const int descriptor = ::openat(Folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (descriptor >= 0 && Lock_File(descriptor) && Same_File(Folder, name, descriptor) &&
            ::fstat(descriptor, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0) {
            Private = descriptor;
            Private_Folder = Folder_Path + "/" + name;
            Private_Name_In_Folder = name;
            return true;
        }
        if (descriptor >= 0)
            ::close(descriptor);
    }
    return Fail(EEXIST);
}

std::filesystem::path File_Replacement::Private_Name()
{
    if (!Ready())
        return {};
    if (Special && Private < 0) {
        // No rename follows, so the private folder need not share the target's file system.
        const char *const system_temporary = std::getenv("TMPDIR");
        std::string pattern = std::string(system_temporary && *system_temporary ? system_temporary : "/tmp") +
                              "/.tk360r-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            Fail(errno);
            return {};
        }
        Private = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Private_Folder = pattern;
        Private_Leaf = Private_Leaf_For(Leaf);
        if (Private < 0 || !Lock_File(Private)) {
            Fail(errno);
            return {};
        }
    } else if (!Special && File >= 0) {
        // The library makes the file itself.
        ::unlinkat(Private, Private_Leaf.c_str(), 0);
        ::close(File);
        File = -1;
    }
    return Descriptor_Path(Private, Private_Folder) + "/" + Private_Leaf;
}

bool File_Replacement::Publish(int descriptor)
{
    // A file system that keeps no modes leaves the private one, which loses nothing.
    (void)::fchmod(descriptor, Final_Mode);
    if (::fsync(descriptor) != 0)
        return Fail(errno);
    const int renamed = Only_New ? ::renameat2(Private, Private_Leaf.c_str(), Folder, Leaf.c_str(), RENAME_NOREPLACE)
                                 : ::renameat(Private, Private_Leaf.c_str(), Folder, Leaf.c_str());
    if (renamed != 0)
        return Fail(errno);
    // Makes the rename itself durable. Some file systems refuse to sync a folder; the new file
    // is in place either way.
    (void)::fsync(Folder);
    Committed = true;
    return true;
}

bool File_Replacement::Copy_Into_Special(int descriptor)
{
    char piece[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(descriptor, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Fail(errno);
        if (got == 0)
            return true;
        if (!Write_All(File, piece, static_cast<std::size_t>(got)))
            return Fail(errno);
    }
}

bool File_Replacement::Commit(bool written)
{
    if (!Ready() || Committed)
        return false;
    if (!written)
        return Fail(errno);
    if (Special && Private < 0) {
        Committed = true;
        return true;
    }
    if (!Special && File >= 0)
        return Publish(File);
    // A writer by name made the file.
    const int made = ::openat(Private, Private_Leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (made < 0)
        return Fail(errno);
    struct stat status {};
    if (::fstat(made, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(made);
        return Fail(EINVAL);
    }
    if (!Special) {
        File = made;
        return Publish(File);
    }
    Committed = Copy_Into_Special(made);
    ::close(made);
    return Committed;
}

int File_Replacement::Take_Descriptor()
{
    if (!Committed || !Own_File)
        return -1;
    const int descriptor = File;
    File = -1;
    return descriptor;
}

void File_Replacement::Discard()
{
    if (Private < 0)
        return;
    if (Special)
        Remove_Private_Folder(AT_FDCWD, Private_Folder, Private);
    else
        Remove_Private_Folder(Folder, Private_Name_In_Folder, Private);
}

bool Replace_File_Through(const std::filesystem::path &path, const std::function<bool(int file)> &write, int *error)
{
    File_Replacement replacement(path);
    bool written = false;
    if (replacement.Ready()) {
        errno = 0;
        try {
            written = write(replacement.Descriptor());
        } catch (...) {
            // an exception is a failed write like any other: the temporary file goes
        }
    }
    const bool replaced = replacement.Commit(written);
    if (error)
        *error = replacement.Error();
    return replaced;
}

bool Replace_File(const std::filesystem::path &path, const std::function<bool(const std::filesystem::path &file)> &write,
                  int *error)
{
    File_Replacement replacement(path);
    const std::filesystem::path name = replacement.Private_Name();
    bool written = false;
    if (!name.empty()) {
        errno = 0;
        try {
            written = write(name);
        } catch (...) {
            // as above
        }
    }
    const bool replaced = replacement.Commit(written);
    if (error)
        *error = replacement.Error();
    return replaced;
}
