// The recovery copy's folder on its own: what a look for leftover copies finds and cleans up.
#include "session/Recovery_copy.h"

#include "tests/model/Lock_holder.h"
#include "tests/model/Model_test_support.h"
#include "tests/session/Core_test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

class Recovery_Copy_Test : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts without recovery copies.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(model_test::Fresh_Folder("home") + "/data"));
    }
};

TEST_F(Recovery_Copy_Test, LookingForLeftoversRemovesTheTemporariesOfAKilledCopy)
{
    // The folder is made by hand and mkpath leaves its mode to the umask, so the test sets 0700
    // itself before anything looks inside.
    const QString folder = Recovery_Copy::Folder();
    QDir().mkpath(folder);
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const std::string base = QFile::encodeName(folder).toStdString() + "/";
    const std::string stale_folder = ".tk360r-1-3.d", stale_file = ".tk360r-1-7.tmp", held = ".tk360r-1-4.d";
    for (const std::string &name : {stale_folder, held}) {
        std::filesystem::create_directory(base + name);
        model_test::Write_File(base + name + "/copy.prj", "half a copy");
    }
    model_test::Write_File(base + stale_file, "half a copy");
    // The holder is built after its folder exists and lives to the end of the test, so
    // .tk360r-1-4.d is still locked while Leftovers() runs.
    const model_test::Lock_Holder holder(base + held);

    // This call also does the cleaning, so the folder checks must follow it. Half-written
    // temporaries are not offered as leftovers, not even the locked one, which must stay with its
    // contents unchanged.
    EXPECT_TRUE(Recovery_Copy::Leftovers().empty());
    EXPECT_EQ(model_test::Folder_Entries(base), std::vector<std::string>{held});
    EXPECT_EQ(model_test::Read_File(base + held + "/copy.prj"), "half a copy");
}

} // namespace
