/*
 * Shared helpers for the report tests: an application object that lives as long as the test run,
 * builders that fill a project with components and texts, and scratch files and altered templates
 * for tests that need them on disk or in memory.
 */
#include "tests/report/Report_test_support.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fonts, and so the PDF output, need an application object; the print preview needs widgets.
class Gui_Environment : public testing::Environment {
public:
    void SetUp() override { App = std::make_unique<QApplication>(Argc, Argv); }
    void TearDown() override { App.reset(); }

private:
    // QApplication keeps references to argc and argv, so they are members that outlive it rather
    // than locals of SetUp.
    int Argc = 1;
    char Name[12] = "report_test";
    char *Argv[2] = {Name, nullptr};
    std::unique_ptr<QApplication> App;
};

// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
[[maybe_unused]] testing::Environment *const Environment = testing::AddGlobalTestEnvironment(new Gui_Environment);

} // namespace

Depth_Element &Add_Component(Depth_Project &project, const char *gbk_name, int32_t design,
                             std::initializer_list<int32_t> readings, int32_t positive, int32_t negative)
{
    Depth_Element &element = *project.Add_Element();
    element.Name = gbk_name;
    element.Check_Date = "2026/12/01";
    element.Design_Depth = design;
    element.Positive_Limit = positive;
    element.Negative_Limit = negative;
    element.Points_Num = 0;
    for (int32_t reading : readings)
        element.Depths[element.Points_Num++] = reading;
    // Has to follow the readings and limits; a test that changes them afterwards must compute the
    // statistics again.
    element.Compute_Statistics();
    return element;
}

void Fill_Project_Texts(Depth_Project &project)
{
    // 工程 + the index, 测试 for the others: each text tells where it came from.
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        project.Text(i) = std::string("\xB9\xA4\xB3\xCC") + "T" + std::to_string(i + 1);
}

std::string Default_Template_Path()
{
    return std::string(TK360R_SOURCE_DIR) + "/report/Depth_Report.grf";
}

Scratch_Folder::Scratch_Folder()
{
    QTemporaryDir folder;
    // The local QTemporaryDir ends with this constructor and would take the folder along; the
    // destructor below removes it instead.
    folder.setAutoRemove(false);
    Path = folder.path();
}

Scratch_Folder::~Scratch_Folder()
{
    QDir(Path).removeRecursively();
}

QString Scratch_Folder::File(const QString &name) const
{
    return Path + QLatin1Char('/') + name;
}

QString Scratch_Folder::Write(const QString &name, const QByteArray &text) const
{
    QFile file(File(name));
    // ASSERT_TRUE would need a void function, so a failure is recorded and the code runs on.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // The file is closed as the function returns, so the text is written out before the caller
    // opens the path.
    return file.fileName();
}

QByteArray Default_Template_With(const QByteArray &from, const QByteArray &to)
{
    QFile file(QString::fromStdString(Default_Template_Path()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    // Fails the test if the template no longer holds the text, since replace would then quietly
    // return it unchanged.
    EXPECT_TRUE(text.contains(from));
    return text.replace(from, to);
}
