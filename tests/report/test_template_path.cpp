#include "report/Report_template_path.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace {

// Makes a template file at path (and its folders) for one test and removes what it made.
class Made_Template {
public:
    explicit Made_Template(const QString &path) : Path(QDir::cleanPath(path))
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile file(Path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ~Made_Template() { QFile::remove(Path); }
    std::string Std() const { return QFile::encodeName(Path).toStdString(); }

private:
    QString Path;
};

std::string Std(const QString &path)
{
    return QFile::encodeName(QDir::cleanPath(path)).toStdString();
}

// A scratch world: the working folder, the per-user data folder, two system data folders and
// an installation prefix with the program in bin/. The real ones are never looked at.
class Template_Path : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(Root.filePath("home/.local/share")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(Root.filePath("usr-local/share") + ':' + Root.filePath("usr/share")));
    }

    QTemporaryDir Root;
    std::string App() const { return Std(Root.filePath("work")); }
    std::string Program() const { return Std(Root.filePath("prefix/bin")); }

    // In the order the look-up tries them.
    std::vector<QString> Locations() const
    {
        return {Root.filePath("work/Report/Depth_Report.grf"),
                Root.filePath("home/.local/share/tk360r/Report/Depth_Report.grf"),
                Root.filePath("usr-local/share/tk360r/Report/Depth_Report.grf"),
                Root.filePath("usr/share/tk360r/Report/Depth_Report.grf"),
                Root.filePath("prefix/bin/Report/Depth_Report.grf"),
                Root.filePath("prefix/bin/" TK360R_DATA_FROM_PROGRAM "/Report/Depth_Report.grf")};
    }
};

TEST_F(Template_Path, TheFirstFolderInOrderThatHoldsATemplateWins)
{
    // Case n: templates in location n and every later one; location n must be chosen.
    const std::vector<QString> locations = Locations();
    for (std::size_t first = 0; first < locations.size(); ++first) {
        std::vector<std::unique_ptr<Made_Template>> made;
        for (std::size_t i = first; i < locations.size(); ++i)
            made.push_back(std::make_unique<Made_Template>(locations[i]));
        EXPECT_EQ(Find_Report_Template(App(), Program()), Std(locations[first])) << "first present: " << first;
    }
}

TEST_F(Template_Path, WithNoneAnywhereThePathUnderTheApplicationFolderIsNamed)
{
    EXPECT_EQ(Find_Report_Template(App(), Program()), App() + "/Report/Depth_Report.grf");
    // A folder of that name is no template.
    QDir().mkpath(Root.filePath("home/.local/share/tk360r/Report/Depth_Report.grf"));
    EXPECT_EQ(Find_Report_Template(App(), Program()), App() + "/Report/Depth_Report.grf");
}

TEST_F(Template_Path, TheRunningProgramsOwnFolderIsTheOneBesideIt)
{
    const QDir program(QCoreApplication::applicationDirPath());
    Made_Template beside(program.filePath("Report/Depth_Report.grf"));
    EXPECT_EQ(Find_Report_Template(App()), beside.Std());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("tk360r"));
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
