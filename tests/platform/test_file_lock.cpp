// Whether a file that a process of the program keeps is still in use goes with the life of that
// process: its lock is held while it runs and gone once it is killed.
#include "platform/File_lock.h"
#include "platform/Open_file.h"
#include "platform/Private_folder.h"
#include "tests/model/Lock_holder.h"
#include "tests/platform/Platform_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Platform_File_Lock : public platform_test::Scratch_Folder {
protected:
    void SetUp() override
    {
        Scratch_Folder::SetUp();
        Folder = open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(Folder, 0);
    }
    void TearDown() override
    {
        close(Folder);
        Scratch_Folder::TearDown();
    }

    int Folder = -1;
};

TEST_F(Platform_File_Lock, AFileIsInUseWhileTheProcessThatLockedItLivesAndFreeOnceItIsKilled)
{
    for (const bool directory : {false, true}) {
        const std::string name = directory ? "copy.d" : "copy.prj";
        if (directory)
            fs::create_directory(Root / name);
        else
            std::ofstream(Root / name) << "x";
        auto holder = std::make_unique<model_test::Lock_Holder>((Root / name).string());
        EXPECT_LT(Lock_Unused(Folder, name, directory), 0) << name;
        holder.reset(); // killed, as a crash or a power cut ends it
        const int locked = Lock_Unused(Folder, name, directory);
        EXPECT_GE(locked, 0) << name;
        // Now this process holds it: another descriptor of its own counts as someone else.
        EXPECT_LT(Lock_Unused(Folder, name, directory), 0) << name;
        Close_File(locked);
        const int again = Lock_Unused(Folder, name, directory);
        EXPECT_GE(again, 0) << name;
        Close_File(again);
    }
}

TEST_F(Platform_File_Lock, OnlyTheKindAskedForIsLockedAndNoLinkIsFollowed)
{
    std::ofstream(Root / "copy.prj") << "x";
    fs::create_directory(Root / "folder");
    fs::create_symlink(Root / "copy.prj", Root / "link.prj");
    struct Case {
        const char *Name;
        bool Directory;
        bool Locked;
    };
    for (const Case &c : {Case{"copy.prj", false, true}, Case{"copy.prj", true, false}, Case{"folder", true, true},
                          Case{"folder", false, false}, Case{"link.prj", false, false}, Case{"missing", false, false}}) {
        const int locked = Lock_Unused(Folder, c.Name, c.Directory);
        EXPECT_EQ(locked >= 0, c.Locked) << c.Name << (c.Directory ? " as a folder" : " as a file");
        if (locked >= 0)
            Close_File(locked);
    }
}

TEST_F(Platform_File_Lock, ANameNowGivenToAnotherFileIsNotTheFileOpen)
{
    std::ofstream(Root / "copy.prj") << "x";
    const int file = openat(Folder, "copy.prj", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    EXPECT_TRUE(Same_File(Folder, "copy.prj", file));
    fs::rename(Root / "copy.prj", Root / "moved.prj");
    std::ofstream(Root / "copy.prj") << "planted";
    EXPECT_FALSE(Same_File(Folder, "copy.prj", file));
    EXPECT_TRUE(Same_File(Folder, "moved.prj", file));
    close(file);
}

} // namespace
