// The folder of the program's own files is used only when no other user can change it, and its
// entries are reached through the folder's descriptor without following links or waiting on pipes.
#include "platform/Open_file.h"
#include "platform/Private_folder.h"
#include "tests/platform/Platform_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the file as raw bytes up to its end. A file that cannot be opened gives an empty string,
// so a comparison with expected text fails instead of throwing.
std::string Contents(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held; the temporary stream closes before the return, so the bytes can be
// read back at once.
void Write(const fs::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Holds at most one open folder at a time. Tests put files in by path and reach them through
// Folder, so they can change names while the descriptor stays open.
class Platform_Private_Folder : public platform_test::Scratch_Folder {
protected:
    void TearDown() override
    {
        // Runs even when an ASSERT has ended the test early, so the descriptor is released in that
        // case too.
        Close();
        Scratch_Folder::TearDown();
    }

    // Opens the folder at path, keeping its descriptor for the test.
    int Open(const fs::path &path, bool create, int &error)
    {
        Close();
        Folder = Open_Private_Folder(path, create, error);
        return Folder;
    }
    void Close()
    {
        if (Folder >= 0)
            Close_File(Folder);
        // Without this a later Close would close the same number again, which might by then belong
        // to another file.
        Folder = -1;
    }

    int Folder = -1;
};

TEST_F(Platform_Private_Folder, MissingFoldersAreMadeForTheOwnerAlone)
{
    const fs::path folder = Root / "data" / "tk360r" / "recovery";
    int error = -1;
    EXPECT_LT(Open(folder, false, error), 0);
    EXPECT_EQ(error, ENOENT);
    ASSERT_GE(Open(folder, true, error), 0);
    EXPECT_EQ(error, 0);
    // The folders made on the way get 0700 too, not just the last one.
    for (const fs::path &made : {Root / "data", Root / "data" / "tk360r", folder})
        EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
}

TEST_F(Platform_Private_Folder, AFolderThatOthersMayChangeIsRefused)
{
    struct Case {
        mode_t Mode;
        uid_t Owner; // 0 for the user the test runs as
        int Error;
    };
    // Reading by others is accepted, as in 0755; a write bit for the group (0770) or for others
    // (0707) is not. Another owner is refused even with 0700, since an owner can change the mode.
    const Case cases[] = {
        {0700, 0, 0},
        {0755, 0, 0},
        {0750, 0, 0},
        {0770, 0, EPERM},
        {0707, 0, EPERM},
        {0777, 0, EPERM},
        {0700, platform_test::Nobody, EPERM},
        {0755, platform_test::Nobody, EPERM},
    };
    for (const Case &c : cases) {
        if (c.Owner != 0 && geteuid() != 0)
            continue; // only root can give a folder away
        const fs::path folder = Root / ("mode-" + std::to_string(c.Mode) + "-" + std::to_string(c.Owner));
        fs::create_directory(folder);
        // Set apart from the creation, whose mode the umask cuts down.
        ASSERT_EQ(chmod(folder.c_str(), c.Mode), 0);
        if (c.Owner != 0) {
            ASSERT_EQ(chown(folder.c_str(), platform_test::Nobody, static_cast<gid_t>(-1)), 0);
        }
        int error = -1;
        // Creation is allowed, yet an existing folder is judged as it stands and its mode is not
        // repaired.
        const int opened = Open(folder, true, error);
        EXPECT_EQ(opened >= 0, c.Error == 0) << folder;
        EXPECT_EQ(error, c.Error) << folder;
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, static_cast<fs::perms>(c.Mode))
            << "left as it was";
    }
}

TEST_F(Platform_Private_Folder, ALinkInThePlaceOfTheFolderIsRefused)
{
    fs::create_directory(Root / "real");
    // The target has a mode that would pass by itself, so the refusal comes from the link.
    ASSERT_EQ(chmod((Root / "real").c_str(), 0700), 0);
    fs::create_directory_symlink(Root / "real", Root / "link");
    int error = 0;
    EXPECT_LT(Open(Root / "link", true, error), 0);
    EXPECT_EQ(error, ENOTDIR); // what opening a link as a folder without following it gives
}

TEST_F(Platform_Private_Folder, ARenameToANewNameNeverReplacesWhatHasIt)
{
    int error = -1;
    ASSERT_GE(Open(Root, false, error), 0);
    Write(Root / "copy", "new");
    Write(Root / "taken", "kept");
    // With the last argument true, a taken name gives EEXIST as the return value and both files
    // stay as they were.
    EXPECT_EQ(Rename_Entry(Folder, "copy", "taken", true), EEXIST);
    EXPECT_EQ(Contents(Root / "copy"), "new");
    EXPECT_EQ(Contents(Root / "taken"), "kept");

    EXPECT_EQ(Rename_Entry(Folder, "copy", "free", true), 0);
    EXPECT_EQ(Contents(Root / "free"), "new");
    EXPECT_FALSE(fs::exists(Root / "copy"));

    EXPECT_EQ(Rename_Entry(Folder, "free", "taken", false), 0); // replacing is asked for
    EXPECT_EQ(Contents(Root / "taken"), "new");
    EXPECT_EQ(Rename_Entry(Folder, "gone", "other", false), ENOENT);
}

TEST_F(Platform_Private_Folder, ReadingAnEntryFollowsNoLinkAndWaitsOnNoPipe)
{
    int error = -1;
    ASSERT_GE(Open(Root, false, error), 0);
    Write(Root / "name", "/home/user/plate.prj");
    Write(Root / "elsewhere", "planted");
    fs::create_symlink(Root / "elsewhere", Root / "link");
    ASSERT_EQ(mkfifo((Root / "pipe").c_str(), 0600), 0);

    EXPECT_EQ(Read_Entry(Folder, "name", 1024), "/home/user/plate.prj");
    // The limit cuts the entry: 5 of its 20 bytes are returned.
    EXPECT_EQ(Read_Entry(Folder, "name", 5), "/home");
    // Following the link would return the text "planted" instead.
    EXPECT_EQ(Read_Entry(Folder, "link", 1024), "");
    EXPECT_EQ(Read_Entry(Folder, "pipe", 1024), ""); // with no writer, at once
    EXPECT_EQ(Read_Entry(Folder, "missing", 1024), "");
}

TEST_F(Platform_Private_Folder, TheEntriesAreReadThroughTheDescriptorEvenAfterTheFolderIsRenamed)
{
    fs::create_directory(Root / "recovery");
    int error = -1;
    ASSERT_GE(Open(Root / "recovery", false, error), 0);
    Write(Root / "recovery" / "1.prj", "a");
    Write(Root / "recovery" / "1.name", "b");
    // The descriptor stays with the renamed folder, and the decoy made under the old name shows
    // whether a call goes by path.
    fs::rename(Root / "recovery", Root / "moved");
    fs::create_directory(Root / "recovery");
    Write(Root / "recovery" / "planted.prj", "c");

    std::vector<std::string> names = Folder_Entries(Folder);
    // A directory gives its entries in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"1.name", "1.prj"}));
    Remove_Entry(Folder, "1.prj");
    Remove_Entry(Folder, "not there"); // no failure
    EXPECT_FALSE(fs::exists(Root / "moved" / "1.prj"));
    EXPECT_TRUE(fs::exists(Root / "recovery" / "planted.prj"));
    EXPECT_EQ(Folder_Entries(Folder), (std::vector<std::string>{"1.name"}));
}

} // namespace
