// Reading a file whole: the bytes exactly as the file holds them, whatever their size; everything
// that is no regular file refused unread and without waiting; a file above the limit refused
// before it is read; the memory of bytes let go handed back; no descriptor left open.
#include "platform/File_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Fresh_Folder()
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("tk360r-platform-" + std::to_string(::getpid())) / info->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

std::string Write_File(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << path;
    return path;
}

// Bytes that differ from page to page and within each, zero bytes and line ends included.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 4096) % 251);
    return bytes;
}

std::size_t Page_Size()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t Open_Descriptors()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST(Platform_File_Reading, ReadsEveryByteOfFilesOfAnySize)
{
    const std::string folder = Fresh_Folder();
    const std::size_t page = Page_Size();
    // Sizes about the room the reading makes: one byte more than the file, in whole pages; the
    // largest is read in parts, the last of them shorter than the others.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, page - 1, page, page + 1, 3 * page + 17,
                                   std::size_t{5} << 20, (std::size_t{33} << 20) + 17}) {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        const File_Reading reading = Read_Whole_File(Write_File(folder + "/file", bytes), INT64_MAX);
        ASSERT_EQ(reading.What, File_Reading::Read);
        EXPECT_EQ(reading.Size, static_cast<int64_t>(size));
        EXPECT_TRUE(reading.Contents.Bytes() == bytes);
    }
}

// The system's own files tell a size of 0; they are read to their end all the same, also past the
// room made for what the size told.
TEST(Platform_File_Reading, ReadsAFileLongerThanItsToldSize)
{
    // Every other page read-only, so that the memory map lists hundreds of areas.
    const std::size_t page = Page_Size();
    constexpr std::size_t Pages = 600;
    void *const area = ::mmap(nullptr, Pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    for (std::size_t i = 0; i < Pages; i += 2)
        ::mprotect(static_cast<char *>(area) + i * page, page, PROT_READ);
    struct stat status {};
    ASSERT_EQ(::stat("/proc/self/maps", &status), 0);
    ASSERT_EQ(status.st_size, 0);

    const File_Reading reading = Read_Whole_File("/proc/self/maps", INT64_MAX);
    ::munmap(area, Pages * page);
    ASSERT_EQ(reading.What, File_Reading::Read);
    const std::string_view maps = reading.Contents.Bytes();
    EXPECT_GT(maps.size(), 8 * page);
    EXPECT_EQ(reading.Size, static_cast<int64_t>(maps.size()));
    EXPECT_EQ(maps.back(), '\n');
    EXPECT_NE(maps.find("[stack]"), std::string_view::npos); // near the end of the list
}

// A folder, a pipe nobody writes to, a device that never ends, a regular file whose reading fails
// and a path that names nothing: each is told as what it is, and none keeps the reader waiting.
TEST(Platform_File_Reading, RefusesWhatIsNoReadableRegularFile)
{
    const std::string folder = Fresh_Folder();
    const std::string pipe = folder + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        const char *Label;
        std::string Path;
        File_Reading::Outcome What;
        int Error;
    } cases[] = {
        {"missing", folder + "/absent", File_Reading::Cannot_Open, ENOENT},
        {"folder", folder, File_Reading::Is_Folder, EISDIR},
        {"pipe", pipe, File_Reading::Not_A_File, 0},
        {"device", "/dev/zero", File_Reading::Not_A_File, 0},
        // A regular file of this process: its memory at address 0, which is never mapped.
        {"read error", "/proc/self/mem", File_Reading::Read_Error, EIO},
    };
    const std::size_t descriptors = Open_Descriptors();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        auto read = std::async(std::launch::async, [&] { return Read_Whole_File(c.Path, INT64_MAX); });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the reading waits for someone to write to the pipe";
            ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)); // lets it end
        }
        const File_Reading reading = read.get();
        EXPECT_EQ(reading.What, c.What);
        EXPECT_EQ(reading.Error, c.Error);
        EXPECT_TRUE(reading.Contents.Bytes().empty());
    }
    EXPECT_EQ(Open_Descriptors(), descriptors);
}

TEST(Platform_File_Reading, RefusesAFileAboveTheLimitBeforeReadingIt)
{
    const std::string folder = Fresh_Folder();
    const std::string path = Write_File(folder + "/ten", "0123456789");
    const struct {
        int64_t Largest;
        File_Reading::Outcome What;
    } cases[] = {{10, File_Reading::Read},
                 {9, File_Reading::Too_Large},
                 {0, File_Reading::Too_Large},
                 {-1, File_Reading::Too_Large}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Largest);
        const File_Reading reading = Read_Whole_File(path, c.Largest);
        EXPECT_EQ(reading.What, c.What);
        EXPECT_EQ(reading.Size, 10);
        EXPECT_EQ(reading.Contents.Bytes().size(), c.What == File_Reading::Read ? 10u : 0u);
    }

    // A terabyte that takes no room on the disk: read, it would take minutes and all the memory.
    const std::string huge = Write_File(folder + "/huge", "x");
    constexpr int64_t Terabyte = int64_t{1} << 40;
    if (::truncate(huge.c_str(), Terabyte) != 0)
        GTEST_SKIP() << "the file system takes no file of a terabyte";
    const File_Reading reading = Read_Whole_File(huge, int64_t{1} << 30);
    EXPECT_EQ(reading.What, File_Reading::Too_Large);
    EXPECT_EQ(reading.Error, 0); // no memory was asked for it (that would give ENOMEM)
    EXPECT_EQ(reading.Size, Terabyte);
}

// Bytes let go give their memory back, all of it but the last huge page before where the reading
// stands; the bytes after that stay.
TEST(Platform_File_Reading, BytesLetGoGiveTheirMemoryBack)
{
    const std::size_t page = Page_Size();
    constexpr std::size_t Most_Kept = std::size_t{2} << 20; // a huge page of the usual size
    const std::string bytes = Pattern(12 * Most_Kept + 100);
    File_Reading reading = Read_Whole_File(Write_File(Fresh_Folder() + "/file", bytes), INT64_MAX);
    ASSERT_EQ(reading.What, File_Reading::Read);
    // The pages of memory that hold bytes from first to before end.
    const auto resident_pages = [&](std::size_t first, std::size_t end) {
        const char *const start = reading.Contents.Bytes().data();
        const auto address = reinterpret_cast<std::uintptr_t>(start + first) & ~std::uintptr_t{page - 1};
        const std::size_t count = (reinterpret_cast<std::uintptr_t>(start + end) - address + page - 1) / page;
        std::vector<unsigned char> states(count);
        EXPECT_EQ(::mincore(reinterpret_cast<void *>(address), count * page, states.data()), 0);
        return static_cast<std::size_t>(
            std::count_if(states.begin(), states.end(), [](unsigned char state) { return (state & 1) != 0; }));
    };
    ASSERT_EQ(resident_pages(0, bytes.size()), (bytes.size() + page - 1) / page); // they start a page

    std::size_t kept = 0; // from the furthest offset let go
    for (const std::size_t offset : {page / 2, 5 * Most_Kept + 100, 2 * Most_Kept, 9 * Most_Kept + 7, 100 * Most_Kept}) {
        SCOPED_TRACE(offset);
        reading.Contents.Let_Go_Before(offset);
        kept = std::max(kept, std::min(offset, bytes.size()));
        EXPECT_LE(resident_pages(0, kept), Most_Kept / page + 1);
        EXPECT_TRUE(reading.Contents.Bytes().substr(kept) == std::string_view(bytes).substr(kept));
        EXPECT_EQ(reading.Contents.Bytes().size(), bytes.size());
    }

    // What a moved reading let go stays let go.
    File_Reading moved = Read_Whole_File(Write_File(Fresh_Folder() + "/file", bytes), INT64_MAX);
    moved.Contents.Let_Go_Before(6 * Most_Kept);
    reading = std::move(moved);
    EXPECT_LE(resident_pages(0, 6 * Most_Kept), Most_Kept / page + 1);
    EXPECT_EQ(resident_pages(6 * Most_Kept, bytes.size()), (bytes.size() - 6 * Most_Kept + page - 1) / page);
    EXPECT_TRUE(reading.Contents.Bytes().substr(6 * Most_Kept) == std::string_view(bytes).substr(6 * Most_Kept));
}

} // namespace
