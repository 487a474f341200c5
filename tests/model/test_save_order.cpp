// A save is durable: the new file's bytes reach the disk before it takes the old file's name,
// and the rename itself is made durable afterwards. The file-system calls the save makes are
// watched by standing in for them in this test program.
#include "model/Depth_project.h"
#include "tests/model/Model_test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// The fsync, fdatasync, rename and renameat defined here take the place of the C library's
// throughout this test program, so the calls made by Save_To_File pass through them. While
// Watching is set, each appends a Call and then hands over to the real function. The test then
// reads the order of events out of Calls, telling files apart by inode, because a rename changes a
// file's name but not its inode.
struct Call {
    enum Kind { Sync, Rename } What;
    ino_t Inode = 0; // Sync: the file or folder synced
    off_t Size = 0;  // Sync: its size then
};

bool Watching = false;
std::vector<Call> Calls;

template <typename Function> Function *Real(const char *name)
{
    return reinterpret_cast<Function *>(dlsym(RTLD_NEXT, name));
}

void Record_Sync(int fd)
{
    struct stat status {};
    // The size is taken at the moment of the sync, so a sync made before the last bytes were
    // written shows up as too small.
    if (Watching && fstat(fd, &status) == 0)
        Calls.push_back({Call::Sync, status.st_ino, status.st_size});
}

void Record_Rename()
{
    if (Watching)
        Calls.push_back({Call::Rename});
}

} // namespace

extern "C" int fsync(int fd)
{
    Record_Sync(fd);
    return Real<int(int)>("fsync")(fd);
}

extern "C" int fdatasync(int fd)
{
    Record_Sync(fd);
    return Real<int(int)>("fdatasync")(fd);
}

extern "C" int rename(const char *from, const char *to)
{
    Record_Rename();
    return Real<int(const char *, const char *)>("rename")(from, to);
}

extern "C" int renameat(int from_folder, const char *from, int to_folder, const char *to)
{
    Record_Rename();
    return Real<int(int, const char *, int, const char *)>("renameat")(from_folder, from, to_folder, to);
}

namespace {

ino_t Inode_Of(const std::string &path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(Model_Save_Order, New_File_Is_On_The_Disk_Before_It_Replaces_The_Old_One)
{
    const std::string folder = model_test::Fresh_Folder();
    const std::string target = folder + "/project.prj";
    model_test::Write_File(target, model_test::File_Bytes().Project_Texts({"old"}).Int32(0).str());
    Depth_Project project;
    for (int i = 0; i < 3; ++i)
        project.Add_Element()->Points_Num = 0;

    Calls.clear();
    // Watching covers the save alone, which keeps the writing of the old file out of Calls.
    Watching = true;
    const bool saved = project.Save_To_File(target);
    Watching = false;
    ASSERT_TRUE(saved);

    const ino_t file = Inode_Of(target);
    const auto size = static_cast<off_t>(model_test::Read_File(target).size());
    // Calls.size() means "not found". It is above every index, so a missing sync also fails the
    // comparisons below.
    std::size_t rename_at = Calls.size(), file_synced_at = Calls.size(), folder_synced_at = Calls.size();
    for (std::size_t i = 0; i < Calls.size(); ++i) {
        const Call &call = Calls[i];
        if (call.What == Call::Rename && rename_at == Calls.size())
            rename_at = i;
        if (call.What == Call::Sync && call.Inode == file && call.Size == size && file_synced_at == Calls.size())
            file_synced_at = i;
        // Until a rename is found, rename_at is Calls.size() and this cannot hold. File sync,
        // rename, folder sync gives 0, 1 and 2.
        if (call.What == Call::Sync && call.Inode == Inode_Of(folder) && i > rename_at)
            folder_synced_at = i;
    }
    ASSERT_LT(rename_at, Calls.size()) << "the new file was not renamed into place";
    EXPECT_LT(file_synced_at, rename_at) << "the new file's complete bytes were not synced before the rename";
    EXPECT_LT(folder_synced_at, Calls.size()) << "the folder was not synced after the rename";
}

} // namespace
