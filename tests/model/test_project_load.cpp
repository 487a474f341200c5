// Loading files that are short, damaged or larger than they claim: what stays, what fails,
// and that a damaged length or count never makes the loader allocate what the file announces.
// Paths that name no file to read, and files whose reading fails, are told apart from files
// that end.
#include "model/Depth_project.h"
#include "model/Load_failure_text.h"
#include "tests/model/Damaged_project_files.h"
#include "tests/model/Model_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Largest single allocation while a scope watches; every allocation of the program passes here.
std::atomic<bool> Watching{false};
std::atomic<std::size_t> Largest_Allocation{0};

void *Allocate(std::size_t size)
{
    if (Watching && size > Largest_Allocation)
        Largest_Allocation = size;
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }

namespace {

using model_test::File_Bytes;

constexpr std::size_t Allocation_Bound = 1024 * 1024; // far below what the damaged files announce

struct Loaded {
    bool Result = false;
    std::size_t Largest_Allocation = 0;
};

// Loads bytes from a file into project, watching the allocations it makes.
Loaded Load(Depth_Project &project, const std::string &bytes)
{
    const std::string path = model_test::Fresh_Folder() + "/load.prj";
    model_test::Write_File(path, bytes);
    Largest_Allocation = 0;
    Watching = true;
    const bool result = project.Load_From_File(path);
    Watching = false;
    return {result, Largest_Allocation};
}

File_Bytes Named_Texts()
{
    return File_Bytes().Project_Texts({"P", "R", "A", "2013-4-9", "C", "2013-4-10", "D", "W", "S", "T", "E", "B"});
}

void Expect_Texts_Of_File(const Depth_Project &project)
{
    EXPECT_EQ(project.Project_Name.str(), "P");
    EXPECT_EQ(project.Report_Date.str(), "2013-4-9");
    EXPECT_EQ(project.Check_Date.str(), "2013-4-10");
    EXPECT_EQ(project.Check_Basis.str(), "B");
}

File_Bytes Two_Records(File_Bytes bytes)
{
    bytes.Record("one", "2011-5-6", 100, {0, 0, 8, -5, 0, 0}, {100, 101})
        .Record("two", "2011-5-7", 50, {0, 0, 2, -3, 0, 0}, {49});
    return bytes;
}

TEST(Model_Project_Load, Missing_File_Fails_And_Changes_Nothing)
{
    Depth_Project project;
    project.Project_Name = "kept";
    EXPECT_FALSE(project.Load_From_File(model_test::Fresh_Folder() + "/absent.prj"));
    EXPECT_EQ(project.Project_Name.str(), "kept");
    EXPECT_EQ(project.Element_Count(), 0u);
}

TEST(Model_Project_Load, Empty_File_Fails_And_Changes_Nothing)
{
    Depth_Project project;
    project.Project_Name = "kept";
    EXPECT_FALSE(Load(project, "").Result);
    EXPECT_EQ(project.Project_Name.str(), "kept");
    EXPECT_EQ(project.Element_Count(), 0u);
}

// A folder, a pipe nobody writes to, a device that reads as an endless run of zeros (twelve empty
// texts and no components, were it read) and a regular file whose reading fails: none is taken
// for an empty or a complete project, none keeps the loader waiting, and the project stays as it was.
TEST(Model_Project_Load, Path_That_Is_No_Readable_File_Fails_With_Its_Own_Reason)
{
    const std::string folder = model_test::Fresh_Folder();
    const std::string pipe = folder + "/pipe.prj";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(folder + "/folder.prj");
    const struct {
        const char *Label;
        std::string Path;
        Load_Failure::Reason What;
        int Error;
        const char *Reason;
    } cases[] = {
        {"folder", folder + "/folder.prj", Load_Failure::Is_Folder, EISDIR, "这不是文件，而是文件夹。"},
        {"pipe", pipe, Load_Failure::Not_A_File, 0, "这不是普通文件，而是设备或管道。"},
        {"device", "/dev/zero", Load_Failure::Not_A_File, 0, "这不是普通文件，而是设备或管道。"},
        // A regular file of this process: its memory at address 0, which is never mapped.
        {"read error", "/proc/self/mem", Load_Failure::Read_Error, EIO, "读取文件时出错。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Label);
        Depth_Project project;
        project.Project_Name = "kept";
        Load_Failure failure;
        auto loaded = std::async(std::launch::async, [&] { return project.Load_From_File(c.Path, &failure); });
        if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the load waits for someone to write to the pipe";
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); // lets it end
            ::close(writer);
        }
        EXPECT_FALSE(loaded.get());
        EXPECT_EQ(failure.What, c.What);
        EXPECT_EQ(failure.Error, c.Error);
        EXPECT_EQ(Load_Failure_Text(failure), c.Reason);
        EXPECT_EQ(project.Project_Name.str(), "kept");
        EXPECT_EQ(project.Element_Count(), 0u);
    }
}

// Every damaged file of the shared table fails with its reason; a file that is no project file
// at all is told apart from a damaged one.
TEST(Model_Project_Load, Damaged_Or_Foreign_File_Fails_With_Its_Reason)
{
    const std::string path = model_test::Fresh_Folder() + "/damaged.prj";
    for (const model_test::Damaged_File &damaged : model_test::Damaged_Files()) {
        SCOPED_TRACE(damaged.Name);
        model_test::Write_File(path, damaged.Bytes);
        Depth_Project project;
        Load_Failure failure;
        EXPECT_FALSE(project.Load_From_File(path, &failure));
        EXPECT_EQ(Load_Failure_Text(failure), damaged.Reason);
        EXPECT_EQ(failure.What == Load_Failure::Not_A_Project, damaged.Foreign);
        EXPECT_EQ(failure.Size, static_cast<int64_t>(damaged.Bytes.size()));
    }
}

TEST(Model_Project_Load, Count_Zero_Replaces_All_Texts_And_Adds_Nothing)
{
    Depth_Project project;
    EXPECT_TRUE(Load(project, Named_Texts().Int32(0).str()).Result);
    Expect_Texts_Of_File(project);
    EXPECT_EQ(project.Report_Serial.str(), "R");
    EXPECT_EQ(project.Element_Count(), 0u);
}

TEST(Model_Project_Load, File_Ending_After_The_Texts_Replaces_Them_And_Fails)
{
    Depth_Project project;
    EXPECT_FALSE(Load(project, Named_Texts().str()).Result);
    Expect_Texts_Of_File(project);
    EXPECT_EQ(project.Element_Count(), 0u);
}

TEST(Model_Project_Load, File_Ending_Inside_The_Texts_Keeps_Those_Not_Reached)
{
    Depth_Project project;
    project.Check_Basis = "old basis";
    EXPECT_FALSE(Load(project, File_Bytes().Text("P").Text("R").Int32(10).Raw("abc").str()).Result);
    EXPECT_EQ(project.Project_Name.str(), "P");
    EXPECT_EQ(project.Report_Serial.str(), "R");
    EXPECT_EQ(project.Agent.str(), "");
    EXPECT_EQ(project.Check_Basis.str(), "old basis");
}

TEST(Model_Project_Load, Count_Larger_Than_The_Records_Adds_One_Default_Component_And_Fails)
{
    Depth_Project project;
    EXPECT_FALSE(Load(project, Two_Records(Named_Texts().Int32(3)).str()).Result);
    ASSERT_EQ(project.Element_Count(), 3u);
    EXPECT_EQ(project.Get_Element(1)->Name.str(), "two");
    const Depth_Element fresh;
    const Depth_Element &failed = *project.Get_Element(2);
    EXPECT_EQ(failed.Name, fresh.Name);
    EXPECT_EQ(failed.Max_Depth, 10);
    EXPECT_EQ(failed.Min_Depth, 5);
    EXPECT_EQ(failed.Points_Num, 0);
}

TEST(Model_Project_Load, Count_Smaller_Than_The_Records_Reads_That_Many)
{
    Depth_Project project;
    EXPECT_TRUE(Load(project, Two_Records(Named_Texts().Int32(1)).str()).Result);
    ASSERT_EQ(project.Element_Count(), 1u);
    EXPECT_EQ(project.Get_Element(0)->Name.str(), "one");
}

TEST(Model_Project_Load, Components_Are_Appended_To_Those_Already_There)
{
    Depth_Project project;
    for (const char *name : {"a", "b", "c"})
        project.Add_Element()->Name = name;
    EXPECT_TRUE(Load(project, Two_Records(Named_Texts().Int32(2)).str()).Result);
    ASSERT_EQ(project.Element_Count(), 5u);
    const char *names[] = {"a", "b", "c", "one", "two"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(project.Get_Element(i)->Name.str(), names[i]);
    Expect_Texts_Of_File(project);
}

TEST(Model_Project_Load, File_Ending_Inside_The_Readings_Keeps_Those_Read)
{
    const std::string file =
        Named_Texts().Int32(1).Record("cut", "2011-5-6", 100, {77, 66, 8, -5, 55, 44}, {101, 102, 103}).str();
    Depth_Project project;
    EXPECT_FALSE(Load(project, file.substr(0, file.size() - 6)).Result); // the last reading cut in half
    ASSERT_EQ(project.Element_Count(), 1u);
    const Depth_Element &element = *project.Get_Element(0);
    EXPECT_EQ(element.Points_Num, 3);
    EXPECT_EQ(element.Depths[0], 101);
    EXPECT_EQ(element.Depths[1], 0);
    EXPECT_EQ(element.Max_Depth, 77); // not recomputed
    EXPECT_EQ(element.Pass_Points_Num, 44);
    for (int i = 0; i < Max_Points; ++i)
        EXPECT_EQ(element.Pass_Flags[i], 0) << i;
}

TEST(Model_Project_Load, File_Ending_Inside_The_Numbers_Keeps_Those_Read)
{
    const std::string file = Named_Texts().Int32(1).Text("cut").Text("2011-5-6").Int32(100).Int32(77).Raw("\x01\x02").str();
    Depth_Project project;
    EXPECT_FALSE(Load(project, file).Result);
    ASSERT_EQ(project.Element_Count(), 1u);
    const Depth_Element &element = *project.Get_Element(0);
    EXPECT_EQ(element.Name.str(), "cut");
    EXPECT_EQ(element.Design_Depth, 100);
    EXPECT_EQ(element.Max_Depth, 77);
    EXPECT_EQ(element.Min_Depth, 5);
    EXPECT_EQ(element.Positive_Limit, 8);
}

// A stored reading count that our writer never produces fails the record.
class Model_Reading_Count : public testing::TestWithParam<int32_t> {};

TEST_P(Model_Reading_Count, Outside_Zero_To_Hundred_Fails_The_Load)
{
    File_Bytes file = Named_Texts().Int32(1).Text("bad").Text("2011-5-6");
    file.Int32(100).Int32(1).Int32(2).Int32(8).Int32(-5).Int32(3).Int32(4).Int32(GetParam());
    for (int i = 0; i < 120; ++i)
        file.Int32(100);
    Depth_Project project;
    const Loaded loaded = Load(project, file.str());
    EXPECT_FALSE(loaded.Result);
    ASSERT_EQ(project.Element_Count(), 1u);
    EXPECT_GE(project.Get_Element(0)->Points_Num, 0);
    EXPECT_LE(project.Get_Element(0)->Points_Num, Max_Points);
    EXPECT_LT(loaded.Largest_Allocation, Allocation_Bound);
}

INSTANTIATE_TEST_SUITE_P(Counts, Model_Reading_Count, testing::Values(-1, 101, 120, INT32_MAX, INT32_MIN));

TEST(Model_Project_Load, Reading_Counts_Zero_And_Hundred_Load)
{
    std::vector<int32_t> hundred(Max_Points, 7);
    Depth_Project project;
    EXPECT_TRUE(Load(project, Named_Texts()
                                  .Int32(2)
                                  .Record("none", "d", 0, {0, 0, 8, -5, 0, 0}, {})
                                  .Record("full", "d", 7, {0, 0, 8, -5, 0, 0}, hundred)
                                  .str())
                    .Result);
    ASSERT_EQ(project.Element_Count(), 2u);
    EXPECT_EQ(project.Get_Element(1)->Points_Num, Max_Points);
    EXPECT_EQ(project.Get_Element(1)->Pass_Points_Num, Max_Points);
}

// A text length that is negative or runs past the end of the file.
struct Damaged_Length {
    const char *Label;
    int32_t Length;
};

void PrintTo(const Damaged_Length &c, std::ostream *out)
{
    *out << c.Label;
}

class Model_Text_Length : public testing::TestWithParam<Damaged_Length> {};

TEST_P(Model_Text_Length, Fails_With_The_Text_Unchanged_And_Little_Allocated)
{
    Depth_Project project;
    project.Report_Serial = "old";
    const Loaded loaded =
        Load(project, File_Bytes().Text("P").Int32(GetParam().Length).Raw(std::string(300, 'z')).str());
    EXPECT_FALSE(loaded.Result);
    EXPECT_EQ(project.Project_Name.str(), "P");
    EXPECT_EQ(project.Report_Serial.str(), "old");
    EXPECT_LT(loaded.Largest_Allocation, Allocation_Bound);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Model_Text_Length,
                         testing::Values(Damaged_Length{"minus_one", -1}, Damaged_Length{"most_negative", INT32_MIN},
                                         Damaged_Length{"one_past_the_end", 301},
                                         Damaged_Length{"largest", INT32_MAX}),
                         [](const testing::TestParamInfo<Damaged_Length> &info) { return info.param.Label; });

TEST(Model_Project_Load, Huge_Component_Count_Ends_At_The_First_Missing_Record)
{
    for (const int32_t count : {INT32_MAX, -1}) { // -1 is 4294967295 as the unsigned count
        Depth_Project project;
        const Loaded loaded = Load(project, Two_Records(Named_Texts().Int32(count)).str());
        EXPECT_FALSE(loaded.Result) << count;
        EXPECT_EQ(project.Element_Count(), 3u) << count;
        EXPECT_LT(loaded.Largest_Allocation, Allocation_Bound) << count;
    }
}

TEST(Model_Project_Load, Component_Count_Is_Read_From_All_Four_Bytes)
{
    // 0x00010002 announces 65,538 components; its low half alone would be the two present.
    Depth_Project damaged;
    EXPECT_FALSE(Load(damaged, Two_Records(Named_Texts().Int32(0x00010002)).str()).Result);
    EXPECT_EQ(damaged.Element_Count(), 3u);

    constexpr int32_t Beyond_Sixteen_Bits = 65537;
    File_Bytes bytes = Named_Texts().Int32(Beyond_Sixteen_Bits);
    for (int32_t i = 0; i < Beyond_Sixteen_Bits; ++i)
        bytes.Record("", "", i, {0, 0, 8, -5, 0, 0}, {});
    Depth_Project large;
    EXPECT_TRUE(Load(large, bytes.str()).Result);
    ASSERT_EQ(large.Element_Count(), 65537u);
    EXPECT_EQ(large.Get_Element(65536)->Design_Depth, 65536);
}

// Numbered records whose texts have many lengths, so that the items fall at every position
// relative to the pieces a large file is read in; the record numbered damaged (if any) stores a
// reading count of 101.
int32_t Numbered_Reading(int32_t component, int32_t i)
{
    return component * 7 + i * 131 - 5000;
}

std::string Numbered_Name(int32_t component)
{
    return std::string(static_cast<std::size_t>(component % 23), 'n') + std::to_string(component);
}

void Add_Numbered_Records(File_Bytes &bytes, int32_t count, int32_t damaged = -1)
{
    for (int32_t c = 0; c < count; ++c) {
        if (c == damaged) {
            bytes.Text(Numbered_Name(c)).Text("d").Int32(c).Int32(0).Int32(0).Int32(8).Int32(-5).Int32(0).Int32(0).Int32(101);
            continue;
        }
        std::vector<int32_t> readings(static_cast<std::size_t>(c % (Max_Points + 1)));
        for (std::size_t i = 0; i < readings.size(); ++i)
            readings[i] = Numbered_Reading(c, static_cast<int32_t>(i));
        bytes.Record(Numbered_Name(c), std::to_string(c % 5), c, {0, 0, 8, -5, 0, 0}, readings);
    }
}

void Expect_Numbered_Components(const Depth_Project &project, int32_t count)
{
    for (int32_t c = 0; c < count; ++c) {
        const Depth_Element &element = *project.Get_Element(c);
        ASSERT_EQ(element.Name.str(), Numbered_Name(c)) << c;
        ASSERT_EQ(element.Check_Date.str(), std::to_string(c % 5)) << c;
        ASSERT_EQ(element.Design_Depth, c) << c;
        ASSERT_EQ(element.Points_Num, c % (Max_Points + 1)) << c;
        for (int32_t i = 0; i < Max_Points; ++i)
            ASSERT_EQ(element.Depths[i], i < element.Points_Num ? Numbered_Reading(c, i) : 0) << c << " " << i;
    }
}

struct Large_File_Case {
    const char *Label;
    std::size_t Long_Text; // bytes of the last project text
    int32_t Count;
};

class Model_Large_File : public testing::TestWithParam<Large_File_Case> {};

TEST_P(Model_Large_File, Every_Item_Reads_Whole_Where_The_File_Is_Read_In_Pieces)
{
    // The long text is longer than any piece, and a zero byte ends it far from its start.
    const Large_File_Case &c = GetParam();
    const std::string long_text = std::string(c.Long_Text, 'L') + '\0' + "dropped";
    File_Bytes bytes = File_Bytes().Project_Texts({"P", "R", "A", "d", "C", "d", "D", "W", "S", "T", "E", long_text});
    Add_Numbered_Records(bytes.Int32(c.Count), c.Count);
    Depth_Project project;
    ASSERT_TRUE(Load(project, bytes.Raw("trailing").str()).Result);
    EXPECT_EQ(project.Check_Basis.str(), std::string(c.Long_Text, 'L'));
    ASSERT_EQ(project.Element_Count(), static_cast<unsigned>(c.Count));
    Expect_Numbered_Components(project, c.Count);
}

// A text a little longer than the largest piece and one several times longer.
INSTANTIATE_TEST_SUITE_P(Sizes, Model_Large_File,
                         testing::Values(Large_File_Case{"a_few_pieces", 1500000, 6000},
                                         Large_File_Case{"many_pieces", 3 << 20, 30000}),
                         [](const testing::TestParamInfo<Large_File_Case> &info) { return info.param.Label; });

TEST(Model_Project_Load, Large_File_Damaged_Or_Cut_Midway_Keeps_What_Came_Before)
{
    constexpr int32_t Count = 40000;
    constexpr int32_t Damaged = 20000;
    File_Bytes damaged = Named_Texts().Int32(Count);
    Add_Numbered_Records(damaged, Count, Damaged);
    Depth_Project project;
    EXPECT_FALSE(Load(project, damaged.str()).Result);
    ASSERT_EQ(project.Element_Count(), static_cast<unsigned>(Damaged + 1));
    Expect_Numbered_Components(project, Damaged);

    constexpr int32_t Complete = 30000; // records before the cut
    File_Bytes whole = Named_Texts().Int32(Count);
    Add_Numbered_Records(whole, Count);
    File_Bytes before_cut = Named_Texts().Int32(Count);
    Add_Numbered_Records(before_cut, Complete);
    Depth_Project cut;
    EXPECT_FALSE(Load(cut, whole.str().substr(0, before_cut.str().size() + 10)).Result);
    ASSERT_EQ(cut.Element_Count(), static_cast<unsigned>(Complete + 1));
    Expect_Numbered_Components(cut, Complete);
}

TEST(Model_Project_Load, Bytes_After_The_Last_Component_Are_Ignored)
{
    Depth_Project project;
    EXPECT_TRUE(Load(project, Two_Records(Named_Texts().Int32(2)).Raw("trailing garbage").str()).Result);
    EXPECT_EQ(project.Element_Count(), 2u);
}

} // namespace

namespace {

// A valid project of empty components, written sparse: each record of two empty texts and eight
// zero numbers is 40 zero bytes.
std::string Write_Empty_Components(const std::string &path, uint32_t count)
{
    std::string head(12 * 4, '\0');
    head += std::string(reinterpret_cast<const char *>(&count), 4); // little-endian on this machine
    model_test::Write_File(path, head);
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(head.size() + uint64_t{count} * 40)), 0);
    return path;
}

// What a load in a child process with at most limit more bytes of address space than it has
// reports, as the load's reason, its errno and its text, "ok" when it loads.
std::string Load_Under_A_Memory_Limit(const std::string &path, int64_t limit)
{
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::ifstream status("/proc/self/status");
        int64_t used_kb = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0)
                used_kb = std::stoll(line.substr(7));
        const rlimit most{static_cast<rlim_t>(used_kb * 1024 + limit), static_cast<rlim_t>(used_kb * 1024 + limit)};
        setrlimit(RLIMIT_AS, &most);
        Depth_Project project;
        Load_Failure failure;
        const std::string told = project.Load_From_File(path, &failure)
            ? "ok"
            : std::to_string(failure.What) + " " + std::to_string(failure.Error) + " " + Load_Failure_Text(failure);
        (void)!write(channel[1], told.data(), told.size());
        _exit(0);
    }
    close(channel[1]);
    std::string told;
    char piece[4096];
    for (ssize_t got; (got = read(channel[0], piece, sizeof piece)) > 0;)
        told.append(piece, static_cast<std::size_t>(got));
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return told;
}

// A million empty components need far more memory than the 40 MB of their file: under a limit
// that the file would fit in many times, the load says so before it allocates anything, and never
// calls the file damaged.
TEST(Model_Project_Load, Project_Too_Large_For_The_Memory_Left_Is_Refused_As_Such)
{
    const std::string folder = model_test::Fresh_Folder();
    const std::string large = Write_Empty_Components(folder + "/large.prj", 1000000);
    const std::string told = Load_Under_A_Memory_Limit(large, int64_t{300} << 20);
    const std::string reason =
        std::to_string(Load_Failure::Too_Large) + " 0 工程太大：文件中有 1000000 个构件，打开需要约 ";
    EXPECT_EQ(told.substr(0, reason.size()), reason) << told;
    EXPECT_NE(told.find(" MB 内存，而可用的只有约 "), std::string::npos) << told;
    // A small one still loads under the same limit.
    EXPECT_EQ(Load_Under_A_Memory_Limit(Write_Empty_Components(folder + "/small.prj", 1000), int64_t{300} << 20), "ok");
}

// A file is held in memory whole while it loads: one larger than the memory left is refused before
// any memory is taken for it (errno 0, where memory that could not be had gives ENOMEM), as too
// large, and never read up to where memory runs out. Here a project of two components whose
// extension block's magic is followed by a gigabyte that takes no room on the disk.
TEST(Model_Project_Load, FileLargerThanTheMemoryLeftIsRefusedUnread)
{
    const std::string path = model_test::Fresh_Folder() + "/huge tail.prj";
    model_test::Write_File(path, Two_Records(Named_Texts().Int32(2)).Raw(std::string(Extension_Magic)).str());
    constexpr int64_t Gigabyte = int64_t{1} << 30;
    ASSERT_EQ(truncate(path.c_str(), Gigabyte), 0);
    const std::string told = Load_Under_A_Memory_Limit(path, int64_t{300} << 20);
    const std::string reason = std::to_string(Load_Failure::Too_Large_To_Read) +
        " 0 工程文件太大：文件有 1024 MB，打开需要把它整个读入内存，而可用的只有约 ";
    EXPECT_EQ(told.substr(0, reason.size()), reason) << told;
    EXPECT_EQ(told.substr(told.size() - std::string(" MB。").size()), " MB。") << told;
    // The memory told is what the limit leaves.
    const int64_t left_mb = std::stoll(told.substr(reason.size()));
    EXPECT_GT(left_mb, 0) << told;
    EXPECT_LE(left_mb, 300) << told;
}

} // namespace
