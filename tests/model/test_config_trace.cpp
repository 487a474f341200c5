// The application folders and the diagnostic trace.
#include "model/Depth_config.h"
#include "tests/model/Model_test_support.h"
#include "model/S_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(Model_Depth_Config, Is_One_Instance)
{
    // The addresses are compared, so two separate objects holding equal values would fail. The
    // tests below depend on it: they set the folder through one call of Get_Instance and read it
    // back through another.
    EXPECT_EQ(&Depth_Config::Get_Instance(), &Depth_Config::Get_Instance());
}

TEST(Model_Depth_Config, Application_Folder_Is_Recorded_And_Nothing_Is_Created_In_It)
{
    const std::string folder = model_test::Fresh_Folder();
    Depth_Config &config = Depth_Config::Get_Instance();
    config.Set_Application_Dir(folder);
    EXPECT_EQ(config.Get_Application_Dir(), folder);
    EXPECT_TRUE(model_test::Folder_Entries(folder).empty()); // no Setting folder any more
}

TEST(Model_Depth_Config, Working_Directory_Becomes_The_Application_Folder)
{
    const std::string folder = model_test::Fresh_Folder();
    const fs::path before = fs::current_path();
    // This changes the directory of the whole process, so the earlier one is put back before
    // anything is checked. The folder read back afterwards must therefore be the one handed over
    // at the call, not the directory current at the time of reading.
    fs::current_path(folder);
    Depth_Config::Get_Instance().Set_Application_Dir(fs::current_path().string());
    fs::current_path(before);
    EXPECT_EQ(fs::path(Depth_Config::Get_Instance().Get_Application_Dir()), fs::path(folder));
    EXPECT_TRUE(model_test::Folder_Entries(folder).empty());
}

TEST(Model_Depth_Config, Config_File_Is_Config_Ini_In_The_Setting_Folder_Which_Is_Not_Created)
{
    const std::string folder = model_test::Fresh_Folder();
    const std::string setting = folder + "/config/tk360r";
    EXPECT_EQ(Depth_Config::Config_File_In(setting), setting + "/Config.ini");
    EXPECT_TRUE(model_test::Folder_Entries(folder).empty()); // made by the first setting written

    // No configuration folder known: no settings file either.
    EXPECT_EQ(Depth_Config::Config_File_In(""), "");
}

// What Trace_Message writes to standard error during one call.
std::string Traced(const std::function<void()> &trace)
{
    const std::string path = model_test::Fresh_Folder() + "/stderr.txt";
    // Text still buffered from before the call must leave now, or it would land in the file and
    // count as traced.
    std::fflush(stderr);
    // Keeps a second descriptor on the real standard error, the only way back to it once dup2 has
    // replaced descriptor 2.
    const int saved = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    // Descriptor 2 refers to the file by itself after dup2, so this one is no longer needed.
    close(file);
    trace();
    // Flushed while descriptor 2 still leads to the file; later, the text would go to the real
    // standard error and be missing from the result.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return model_test::Read_File(path);
}

// Switched on for one test, off again after it, as the program starts.
class Model_Trace : public testing::Test {
protected:
    void SetUp() override { Set_Trace_Enabled(true); }
    void TearDown() override { Set_Trace_Enabled(false); }
};

TEST(Model_Trace_Off, Writes_Nothing_Until_Switched_On)
{
    // The switch is shared by the whole program, so this holds after other tests only because the
    // fixture turns it off again in TearDown.
    ASSERT_FALSE(Trace_Enabled());
    EXPECT_EQ(Traced([] { Trace_Message("min_limit=%d", -5); }), "");
}

TEST_F(Model_Trace, Formats_Like_Printf_And_Ends_Every_Line)
{
    EXPECT_EQ(Traced([] { Trace_Message("min_limit=%d", -5); }), "min_limit=-5\n");
    EXPECT_EQ(Traced([] { Trace_Message("gid = %d, id = %d\n", 3, 4); }), "gid = 3, id = 4\n");
    EXPECT_EQ(Traced([] {
                  Trace_Message("min_limit=%d", 95);
                  Trace_Message("max_limit=%d", 108);
              }),
              "min_limit=95\nmax_limit=108\n");
    Set_Trace_Enabled(false);
    EXPECT_EQ(Traced([] { Trace_Message("max_limit=%d", 8); }), "");
}

TEST_F(Model_Trace, Long_Output_Is_Cut_At_2047_Characters)
{
    // Of 5000 characters 2047 are expected, and the line end comes on top of them.
    const std::string long_text(5000, 'q');
    const std::string traced = Traced([&] { Trace_Message("%s", long_text.c_str()); });
    EXPECT_EQ(traced, std::string(2047, 'q') + "\n");
    // 2046 letters and their own line end make exactly 2047 characters: nothing is cut and no
    // second line end is added. The temporary string lives until Trace_Message returns, so its
    // c_str stays valid.
    EXPECT_EQ(Traced([] { Trace_Message("%s", std::string(2046, 'r').append("\n").c_str()); }),
              std::string(2046, 'r') + "\n");
}

} // namespace
