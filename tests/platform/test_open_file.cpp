// Files held open by descriptor: scratch files that leave no name behind, writes that fail loudly
// on a full disk, a pipe that does not keep the program waiting, and the owner of an open file.
#include "platform/Open_file.h"
#include "tests/platform/Platform_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Platform_Open_File = platform_test::Scratch_Folder;

TEST_F(Platform_Open_File, AScratchFileKeepsWhatIsWrittenAtItsPlacesAndLeavesNoName)
{
    const int file = Open_Scratch_File(Root);
    ASSERT_GE(file, 0);
    // Checked while the descriptor is still open, so the name is missing from the start and not
    // merely removed on closing.
    EXPECT_TRUE(fs::is_empty(Root));
    // The second word goes in first, past the end of the empty file; the next write fills bytes 0
    // to 5, which makes 6 + 5 = 11 bytes.
    EXPECT_EQ(Write_At(file, "world", 5, 6), 5);
    EXPECT_EQ(Write_At(file, "hello ", 6, 0), 6);
    char read[16] = {};
    EXPECT_EQ(Read_At(file, read, sizeof read, 0), 11);
    EXPECT_EQ(std::string(read, 11), "hello world");
    // The 16-byte buffer is larger than what is left, so the result is the 11 - 6 = 5 bytes up to
    // the end. The tail of the earlier read stays in the buffer, hence the explicit length below.
    EXPECT_EQ(Read_At(file, read, sizeof read, 6), 5);
    EXPECT_EQ(std::string(read, 5), "world");
    EXPECT_EQ(Read_At(file, read, sizeof read, 11), 0); // the end
    EXPECT_TRUE(Set_File_Size(file, 5));
    EXPECT_EQ(Read_At(file, read, sizeof read, 0), 5);
    EXPECT_TRUE(Close_File(file));
    EXPECT_TRUE(fs::is_empty(Root));
    EXPECT_LT(Open_Scratch_File(Root / "missing"), 0);
}

TEST_F(Platform_Open_File, OpeningForWritingKeepsAnExistingFileAndMakesANewOnePrivate)
{
    // The temporary stream is flushed and closed at the end of the statement, before the file is
    // opened again.
    std::ofstream(Root / "existing") << "old contents";
    const int existing = Open_For_Writing(Root / "existing");
    ASSERT_GE(existing, 0);
    // Opening with truncation would leave 0 bytes here instead of 12.
    EXPECT_EQ(fs::file_size(Root / "existing"), 12u);
    EXPECT_EQ(Write_At(existing, "OLD", 3, 0), 3);
    EXPECT_TRUE(Close_File(existing));
    std::ifstream in(Root / "existing");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "OLD contents");

    const int made = Open_For_Writing(Root / "new");
    ASSERT_GE(made, 0);
    EXPECT_TRUE(Close_File(made));
    EXPECT_EQ(fs::status(Root / "new").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(Platform_Open_File, APipeWithoutAReaderFailsAtOnce)
{
    ASSERT_EQ(mkfifo((Root / "pipe").c_str(), 0600), 0);
    // Cleared so that a value left by an earlier call cannot satisfy the check below.
    errno = 0;
    EXPECT_LT(Open_For_Writing(Root / "pipe"), 0);
    EXPECT_EQ(errno, ENXIO);
}

TEST_F(Platform_Open_File, WritingEverythingToAFullDiskFailsWithItsReason)
{
    // On Linux this device can be opened, but writes to it fail with ENOSPC.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0)
        GTEST_SKIP() << "no /dev/full here";
    const std::string bytes(100000, 'x');
    errno = 0;
    EXPECT_FALSE(Write_All(full, bytes.data(), bytes.size()));
    EXPECT_EQ(errno, ENOSPC);
    close(full);

    const int file = open((Root / "whole").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(Write_All(file, bytes.data(), bytes.size()));
    // A length of zero succeeds and adds nothing, so the size stays 100000.
    EXPECT_TRUE(Write_All(file, bytes.data(), 0));
    close(file);
    EXPECT_EQ(fs::file_size(Root / "whole"), bytes.size());
}

TEST_F(Platform_Open_File, TheOwnerAndWhoMayWriteAreThoseOfTheFileOpen)
{
    struct Case {
        mode_t Mode;
        uid_t Owner; // 0 for the user the test runs as
        bool This_User;
        // The group's write bit counts as well as that of others: 0664 and 0646 both give true,
        // while the owner's own bit in 0600 does not.
        bool Others_May_Write;
    };
    const Case cases[] = {
        {0600, 0, true, false},
        {0644, 0, true, false},
        {0444, 0, true, false},
        {0664, 0, true, true},
        {0646, 0, true, true},
        {0666, 0, true, true},
        {0644, platform_test::Nobody, false, false},
        {0666, platform_test::Nobody, false, true},
    };
    const bool root = geteuid() == 0;
    for (const Case &c : cases) {
        if (c.Owner != 0 && !root)
            continue; // only root can give a file away
        // The mode is printed in decimal, so 0644 becomes 420; the owner in the name keeps the two
        // 0644 rows apart.
        const fs::path path = Root / ("file-" + std::to_string(c.Mode) + "-" + std::to_string(c.Owner));
        std::ofstream(path) << "x";
        // Set explicitly because the umask limits the mode a new file gets.
        ASSERT_EQ(chmod(path.c_str(), c.Mode), 0);
        if (c.Owner != 0) {
            ASSERT_EQ(chown(path.c_str(), platform_test::Nobody, static_cast<gid_t>(-1)), 0);
        }
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(file, 0);
        // Changed by name after it was opened: the open file is judged, whatever the name holds now.
        fs::remove(path);
        // The replacement belongs to the user running the test, so a lookup by name would give
        // This_User as true in the Nobody rows.
        std::ofstream(path) << "planted";
        const File_Owner owner = Owner_Of(file);
        close(file);
        EXPECT_TRUE(owner.Known) << path;
        EXPECT_EQ(owner.This_User, c.This_User) << path;
        EXPECT_EQ(owner.Administrator, root && c.Owner == 0) << path;
        EXPECT_EQ(owner.Others_May_Write, c.Others_May_Write) << path;
    }
    EXPECT_FALSE(Owner_Of(-1).Known);
}

TEST_F(Platform_Open_File, TheTimeOfTheLastWriteIsTheFilesOwn)
{
    const fs::path path = Root / "copy.prj";
    std::ofstream(path) << "x";
    // Access time first, then modification time, each as seconds and nanoseconds: 1700000000 *
    // 1000000000 + 123456789 gives the value expected below.
    struct timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_EQ(Modified_Time(file), 1700000000123456789LL);
    close(file);
    EXPECT_EQ(Modified_Time(-1), 0);
}

} // namespace
