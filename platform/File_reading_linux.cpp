#include "platform/File_reading.h"

#include "platform/Processors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::size_t Page_Size()
{
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// bytes (at most SIZE_MAX / 2) rounded up to whole pages.
std::size_t Whole_Pages(std::size_t bytes)
{
    return (bytes + Page_Size() - 1) / Page_Size() * Page_Size();
}

// The size of a huge page: the memory of a large file is asked for in huge pages, each of which
// costs the system one fault where small pages cost hundreds, and goes back whole ones at a time.
std::size_t Huge_Page_Size()
{
    static const std::size_t size = [] {
        std::size_t bytes = 0;
        std::ifstream("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size") >> bytes;
        return bytes > 0 ? bytes : Page_Size();
    }();
    return size;
}

// Memory of its own for the bytes, so that it can go back to the system piece by piece; null
// when there is none.
char *Map(std::size_t size)
{
    void *const start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    ::madvise(start, size, MADV_HUGEPAGE); // a hint; the memory works without
    return static_cast<char *>(start);
}

struct Descriptor {
    explicit Descriptor(int descriptor) : Number(descriptor) {}
    ~Descriptor()
    {
        if (Number >= 0)
            ::close(Number);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int Number;
};

// Reads length bytes at offset into to; false when the file ended before them or the read
// failed.
bool Read_Part(int file, char *to, std::size_t length, off_t offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(file, to, length, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got, length -= static_cast<std::size_t>(got), offset += got;
    }
    return true;
}

// A large file is read in parts, each on a thread of its own into its own huge pages, so that the
// memory it needs is taken from the system on several processors at once. True when every part
// was read whole; otherwise the file changed or could not be read, and it is read again in turn,
// which tells why.
bool Read_In_Parts(int file, char *start, std::size_t size)
{
    constexpr std::size_t Smallest_Part = std::size_t{8} << 20;
    constexpr std::size_t Most_Parts = 4;
    const std::size_t parts = std::min({Most_Parts, size / Smallest_Part, std::size_t{Usable_Processors()}});
    if (parts < 2)
        return false;
    const std::size_t huge = Huge_Page_Size();
    const std::size_t part = (size / parts + huge - 1) / huge * huge;
    const auto read = [&](std::size_t first) {
        return Read_Part(file, start + first, std::min(part, size - first), static_cast<off_t>(first));
    };
    std::vector<std::thread> readers;
    std::vector<char> whole(parts, true);
    try {
        for (std::size_t i = 1; i < parts && i * part < size; ++i)
            readers.emplace_back([&, i] { whole[i] = read(i * part); });
    } catch (const std::system_error &) {
        for (std::size_t i = readers.size() + 1; i < parts && i * part < size; ++i)
            whole[i] = read(i * part); // no more threads: read here
    }
    whole[0] = read(0);
    for (std::thread &reader : readers)
        reader.join();
    return std::all_of(whole.begin(), whole.end(), [](char part_read) { return part_read; });
}

File_Reading Refused(File_Reading::Outcome why, int error, int64_t size = 0)
{
    File_Reading reading;
    reading.What = why;
    reading.Error = error;
    reading.Size = size;
    return reading;
}

} // namespace

File_Contents::~File_Contents()
{
    if (Start)
        ::munmap(Start, Reserved);
}

File_Contents::File_Contents(File_Contents &&other) noexcept
    : Start(std::exchange(other.Start, nullptr)), Size(std::exchange(other.Size, 0)),
      Reserved(std::exchange(other.Reserved, 0)), Let_Go(std::exchange(other.Let_Go, 0))
{
}

File_Contents &File_Contents::operator=(File_Contents &&other) noexcept
{
    File_Contents taken(std::move(other));
    std::swap(Start, taken.Start);
    std::swap(Size, taken.Size);
    std::swap(Reserved, taken.Reserved);
    std::swap(Let_Go, taken.Let_Go);
    return *this;
}

void File_Contents::Let_Go_Before(std::size_t offset)
{
    // Up to the start of the huge page that offset lies in, so that none is split.
    const auto start = reinterpret_cast<std::uintptr_t>(Start);
    const std::uintptr_t end = (start + std::min(offset, Size)) & ~std::uintptr_t{Huge_Page_Size() - 1};
    if (end <= start + Let_Go)
        return;
    ::madvise(Start + Let_Go, end - start - Let_Go, MADV_DONTNEED); // only a hint, like the huge pages
    Let_Go = end - start;
}

File_Reading Read_Whole_File(const std::filesystem::path &path, int64_t largest)
{
    // O_NONBLOCK: opening a pipe nobody writes to would wait for a writer.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (file.Number < 0 || ::fstat(file.Number, &status) != 0)
        return Refused(File_Reading::Cannot_Open, errno);
    if (S_ISDIR(status.st_mode))
        return Refused(File_Reading::Is_Folder, EISDIR);
    if (!S_ISREG(status.st_mode))
        return Refused(File_Reading::Not_A_File, 0);
    const auto most = static_cast<std::size_t>(std::clamp<int64_t>(largest, 0, SIZE_MAX / 4));
    if (static_cast<uint64_t>(status.st_size) > most)
        return Refused(File_Reading::Too_Large, 0, status.st_size);
    // The flag was for the open alone: the file is read as any other.
    ::fcntl(file.Number, F_SETFL, ::fcntl(file.Number, F_GETFL) & ~O_NONBLOCK);

    // Room for one byte more than the file holds, so that its end shows without more room; the
    // system's own files (/proc) tell a size of 0 and get room as they turn out longer.
    std::size_t reserved = Whole_Pages(static_cast<std::size_t>(status.st_size) + 1);
    char *const start = Map(reserved);
    if (!start)
        return Refused(File_Reading::Too_Large, ENOMEM, status.st_size);
    File_Reading reading;
    reading.Contents = File_Contents(start, reserved);
    File_Contents &contents = reading.Contents;
    // What the file holds past the size it told, as a file being written to has, is read on.
    const auto told = static_cast<std::size_t>(status.st_size);
    if (Read_In_Parts(file.Number, start, told) && ::lseek(file.Number, status.st_size, SEEK_SET) == status.st_size)
        contents.Size = told;
    for (;;) {
        if (contents.Size == contents.Reserved) {
            const auto read = static_cast<int64_t>(contents.Size);
            if (contents.Size > most)
                return Refused(File_Reading::Too_Large, 0, read);
            reserved = Whole_Pages(std::min(2 * contents.Reserved, most + 1));
            void *const moved = ::mremap(contents.Start, contents.Reserved, reserved, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED)
                return Refused(File_Reading::Too_Large, ENOMEM, read);
            contents.Start = static_cast<char *>(moved);
            contents.Reserved = reserved;
        }
        const ssize_t got = ::read(file.Number, contents.Start + contents.Size, contents.Reserved - contents.Size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Refused(File_Reading::Read_Error, errno);
        if (got == 0)
            break;
        contents.Size += static_cast<std::size_t>(got);
    }
    reading.What = File_Reading::Read;
    reading.Size = static_cast<int64_t>(contents.Size);
    return reading;
}
