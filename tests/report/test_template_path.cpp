#include "Report_template_path.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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

class Template_Path : public testing::Test {
protected:
    QTemporaryDir Application_Dir;
    std::string App() const { return QFile::encodeName(Application_Dir.path()).toStdString(); }
    QDir Program{QCoreApplication::applicationDirPath()};
};

TEST_F(Template_Path, TheApplicationFoldersOwnTemplateComesFirst)
{
    Made_Template beside(Program.filePath("Report/Depth_Report.grf"));
    Made_Template own(Application_Dir.filePath("Report/Depth_Report.grf"));
    EXPECT_EQ(Find_Report_Template(App()), App() + "/Report/Depth_Report.grf");
}

TEST_F(Template_Path, WithoutOneTheTemplateBesideTheProgramOrInstalledWithItServes)
{
    {
        Made_Template installed(Program.filePath("../share/tk360r/Report/Depth_Report.grf"));
        EXPECT_EQ(Find_Report_Template(App()), installed.Std());
        Made_Template beside(Program.filePath("Report/Depth_Report.grf"));
        EXPECT_EQ(Find_Report_Template(App()), beside.Std());
    }
    // With none anywhere the expected path under the application folder is named.
    EXPECT_EQ(Find_Report_Template(App()), App() + "/Report/Depth_Report.grf");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
