// The Word document of the report, read back by an independent reader, python-docx (through a
// small script that prints every table cell, picture, header, footer field and page setting it
// finds), and opened by a real client: LibreOffice, run headless, converts it to PDF.
#include "model/Acceptance_rule.h"
#include "model/Batch_judgement.h"
#include "report/Docx_export.h"
#include "model/Element_summary.h"
#include "tests/report/Export_test_fixture.h"
#include "tests/model/Model_test_support.h"
#include "tests/Pdf_words.h"
#include "tests/report/Report_test_support.h"
#include "report/S_report_template.h"
#include "text/S_text_codec.h"
#include "tests/report/Workbook_dump.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using export_test::Lines;

std::string Gbk(const char *utf8)
{
    return QString_To_Gbk(QString::fromUtf8(utf8));
}

// The fixture: a Chinese name with two failing readings, a component without readings (it has a
// summary row and no block of its own), and one reading below zero.
void Fill_Docx_Fixture(Depth_Project &project)
{
    export_test::Fill_Fixture(project);
    for (const auto &element : project.Elements)
        element->Compute_Statistics();
    for (int t = 0; t < Depth_Project::Text_Count; ++t)
        project.Text(t) = Gbk(("文本" + std::to_string(t + 1)).c_str()).c_str();
    project.Project_Name = Gbk("东墙").c_str();
    project.Report_Serial = "R-1";
}

std::string Cell(int table, int row, int column, const std::string &text)
{
    return "cell\t" + std::to_string(table) + "\t" + std::to_string(row) + "\t" + std::to_string(column) + "\t\"" +
           text + "\"";
}

// The cells of one table, row by row from first_row on.
std::vector<std::string> Cells(int table, const std::vector<std::vector<std::string>> &rows, int first_row = 1)
{
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            lines.push_back(Cell(table, static_cast<int>(r) + first_row, static_cast<int>(c + 1), rows[r][c]));
    return lines;
}

std::vector<std::string> Cells_Of(const std::vector<std::string> &dump, int table)
{
    return Lines(dump, "cell\t" + std::to_string(table) + "\t");
}

class Docx_Export : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = model_test::Fresh_Folder();
        Document = Folder + "/report.docx";
    }

    std::vector<std::string> Export_And_Dump(const Docx_Export_Options &options = {})
    {
        EXPECT_EQ(Export_Project_Docx(Project, Document, options), Export_Result::Written);
        return export_test::Docx_Dump(Document);
    }

    Depth_Project Project;
    std::string Folder;
    std::string Document;
};

TEST_F(Docx_Export, Tables_Hold_The_Report_Cell_By_Cell)
{
    Fill_Docx_Fixture(Project);
    const std::vector<std::string> dump = Export_And_Dump();
    EXPECT_EQ(Lines(dump, "table\t"),
              (std::vector<std::string>{"table\t1\t7\t4", "table\t2\t4\t15", "table\t3\t3\t6", "table\t4\t1\t6",
                                        "table\t5\t5\t4", "table\t6\t3\t6", "table\t7\t1\t6", "table\t8\t2\t4",
                                        "table\t9\t3\t6", "table\t10\t1\t3"}));
    EXPECT_EQ(Cells_Of(dump, 1),
              Cells(1,
                    {{"工程名称", "东墙", "报告编号", "R-1"},
                     {"委托单位", "文本3", "报告日期", "文本4"},
                     {"建设单位", "文本5", "检测日期", "文本6"},
                     {"设计单位", "文本7", "检测原因", "文本8"},
                     {"监理单位", "文本9", "检测设备", "文本10"},
                     {"施工单位", "文本11", "检测依据", "文本12"},
                     {"仪器型号", "TK360-R", "", ""}}));
    EXPECT_EQ(
        Cells_Of(dump, 2),
        Cells(2,
              {{"序号", "构件名称", "部位", "检测日期", "设计厚度 (mm)", "允许偏差 (mm)", "测点数", "最大 (mm)",
                "最小 (mm)", "平均 (mm)", "极差 (mm)", "标准差 (mm)", "合格点数", "合格率", "判定"},
               {"1", "东墙板", "3号楼 5层 B-C/2-3轴", "2013-4-9", "10", "-3 ～ +2", "4", "13", "6", "9.5", "7", "3.5",
                "2", "50.00%", "50.00%"},
               {"2", "A,1 \\\"east\\\"", "", "2013-04-09", "100", "-5 ～ +8", "0", "", "", "", "", "", "0", "无测点",
                "—"},
               {"3", "line\\nbreak", "", "2013/4/10", "-5", "0 ～ 0", "1", "-5", "-5", "-5.0", "0", "—", "1",
                "100.00%", "100.00%"}}));
    // A cell that takes two columns is read in each of them.
    EXPECT_EQ(Cells_Of(dump, 3), Cells(3, {{"测点总数", "5", "合格总数", "3", "整体合格率", "60.00%"},
                                           {"平均厚度", "6.6", "极差", "18", "标准差", "7.2"},
                                           {"评定规则", "逐点判定", "逐点判定", "判定", "—", "—"}}));
    EXPECT_EQ(Cells_Of(dump, 4), Cells(4, {{"检测日期", "2013-4-9", "设计厚度(mm)", "10", "允许偏差(mm)", "-3 ～ +2"}}));
    EXPECT_EQ(Cells_Of(dump, 5), Cells(5, {{"序号", "厚度值(mm)", "偏差(mm)", "判定"},
                                           {"1", "12", "2", "合格"},
                                           {"2", "13", "3", "不合格"},
                                           {"3", "7", "-3", "合格"},
                                           {"4", "6", "-4", "不合格"}}));
    EXPECT_EQ(Cells_Of(dump, 6), Cells(6, {{"最大值(mm)", "13", "最小值(mm)", "6", "平均值(mm)", "9.5"},
                                           {"测点数", "4", "合格点数", "2", "合格率", "50.00%"},
                                           {"极差(mm)", "7", "标准差(mm)", "3.5", "判定", "50.00%"}}));
    EXPECT_EQ(Cells_Of(dump, 8), Cells(8, {{"序号", "厚度值(mm)", "偏差(mm)", "判定"}, {"1", "-5", "0", "合格"}}));
    EXPECT_EQ(Cells_Of(dump, 9), Cells(9, {{"最大值(mm)", "-5", "最小值(mm)", "-5", "平均值(mm)", "-5.0"},
                                           {"测点数", "1", "合格点数", "1", "合格率", "100.00%"},
                                           {"极差(mm)", "0", "标准差(mm)", "—", "判定", "100.00%"}}));
    EXPECT_EQ(Cells_Of(dump, 10), Cells(10, {{"检测：", "审核：", "批准："}}));
}

TEST_F(Docx_Export, Failing_Readings_Are_Marked_And_Header_Rows_Repeat)
{
    Fill_Docx_Fixture(Project);
    const std::vector<std::string> dump = Export_And_Dump();
    EXPECT_EQ(Lines(dump, "shaded\t"), (std::vector<std::string>{"shaded\t5\t3\tFFC7CE", "shaded\t5\t5\tFFC7CE"}));
    EXPECT_EQ(Lines(dump, "heading\t"),
              (std::vector<std::string>{"heading\t2\t1", "heading\t5\t1", "heading\t8\t1"}));
}

// The conclusion is the one the project's own rule gives, as in the printed report.
TEST_F(Docx_Export, ConclusionFollowsTheProjectsRule)
{
    Fill_Docx_Fixture(Project);
    const Acceptance_Rule *rule = Find_Rule("GB 50204-2015 楼板厚度");
    ASSERT_NE(rule, nullptr);
    Project.Rule = *rule;
    const std::vector<std::string> paragraphs = Lines(Export_And_Dump(), "paragraph\tNormal\t\"依据");
    ASSERT_EQ(paragraphs.size(), 1u);
    EXPECT_EQ(paragraphs[0], "paragraph\tNormal\t\"依据 GB 50204-2015，共检测构件 2 个，合格 2 个，合格率 100.00%，判定为合格。\"");
}

// Each component's 判定 in the summary and in its block, and the batch verdict beside the rule,
// as the project's rule gives them: by the rounded mean (80 % exactly passes, 70 % asks for a
// second sample as large as the first), or by the readings with a cap that fails the batch
// whatever the rate.
TEST_F(Docx_Export, Verdicts_Follow_The_Projects_Rule)
{
    const std::vector<int> passing_mean = {114, 115, 115}, failing_mean = {114, 114, 115};
    const std::vector<int> cover_beyond_cap = {30, 30, 30, 30, 30, 30, 30, 30, 30, 22};
    struct Case {
        const char *Rule;
        int Design;
        std::vector<std::vector<int>> Readings;
        std::vector<std::string> Component_Verdicts;
        const char *Batch_Verdict;
    };
    const std::vector<Case> cases = {
        {"GB 50204-2015 楼板厚度", 120,
         {passing_mean, passing_mean, failing_mean, passing_mean, passing_mean},
         {"合格", "合格", "不合格", "合格", "合格"},
         "合格"},
        {"GB 50204-2015 楼板厚度", 120,
         {passing_mean, failing_mean, passing_mean, passing_mean, failing_mean, passing_mean, passing_mean,
          failing_mean, passing_mean, passing_mean},
         {"合格", "不合格", "合格", "合格", "不合格", "合格", "合格", "不合格", "合格", "合格"},
         "需复检（再抽取 10 个构件）"},
        {"GB 50204-2015 板钢筋保护层", 30, {cover_beyond_cap}, {"90.00%"}, "不合格"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Batch_Verdict);
        Project.Elements.clear();
        for (const std::vector<int> &readings : c.Readings) {
            Depth_Element &element = *Project.Add_Element();
            element.Design_Depth = c.Design;
            for (const int reading : readings)
                element.Depths[element.Points_Num++] = reading;
        }
        const Acceptance_Rule *rule = Find_Rule(c.Rule);
        ASSERT_NE(rule, nullptr);
        Judge_By(Project, *rule);
        for (const auto &element : Project.Elements)
            element->Compute_Statistics();
        const std::vector<std::string> dump = Export_And_Dump();
        for (std::size_t i = 0; i < c.Component_Verdicts.size(); ++i) {
            const int row = static_cast<int>(i) + 2, figures = 6 + 3 * static_cast<int>(i);
            EXPECT_EQ(Lines(dump, "cell\t2\t" + std::to_string(row) + "\t15\t"),
                      std::vector<std::string>{Cell(2, row, 15, c.Component_Verdicts[i])});
            EXPECT_EQ(Lines(dump, "cell\t" + std::to_string(figures) + "\t3\t6\t"),
                      std::vector<std::string>{Cell(figures, 3, 6, c.Component_Verdicts[i])});
        }
        EXPECT_EQ(Lines(dump, "cell\t3\t3\t"), Cells(3, {{"评定规则", c.Rule, c.Rule, "判定", c.Batch_Verdict,
                                                          c.Batch_Verdict}},
                                                      3));
    }
}

TEST_F(Docx_Export, Headings_Pictures_Header_Footer_Fields_Page_And_Fonts)
{
    Fill_Docx_Fixture(Project);
    const std::vector<std::string> dump = Export_And_Dump();
    EXPECT_EQ(Lines(dump, "paragraph\t"),
              (std::vector<std::string>{
                  "paragraph\tTitle\t\"非金属板厚度检测报告\"", "paragraph\tHeading 1\t\"一、工程信息\"",
                  "paragraph\tHeading 1\t\"二、构件汇总\"", "paragraph\tHeading 1\t\"三、检测结果\"",
                  "paragraph\tHeading 2\t\"构件：东墙板\\t部位：3号楼 5层 B-C/2-3轴\"",
                  "paragraph\tNormal\t\"备注：=1+1\\n表面有裂缝\"", "paragraph\tHeading 2\t\"构件：line\\nbreak\"",
                  "paragraph\tHeading 1\t\"四、检测结论\"",
                  "paragraph\tNormal\t\"共检测构件 2 个，测点 5 个，合格 3 个，合格率 60.00%。\"",
                  "paragraph\tClosing\t\"（以下空白）\""}));
    // One chart for each component with readings.
    EXPECT_EQ(Lines(dump, "pictures\t"), std::vector<std::string>{"pictures\t2"});
    EXPECT_EQ(Lines(dump, "header\t"), std::vector<std::string>{"header\t\"工程名称：东墙\\t报告编号：R-1\""});
    EXPECT_EQ(Lines(dump, "footer\t"), std::vector<std::string>{"footer\t\"第 1 页 共 1 页\""});
    EXPECT_EQ(Lines(dump, "field\t"), (std::vector<std::string>{"field\tfooter\tPAGE", "field\tfooter\tNUMPAGES"}));
    // A4 with the default template's margins: its header and footer bands begin at the margins.
    S_Report_Template layout;
    QString error;
    ASSERT_TRUE(Load_Report_Template(QString::fromStdString(Default_Template_Path()), layout, error))
        << error.toStdString();
    const QSizeF paper = layout.Paper_Size();
    const QMarginsF m = layout.Margins;
    const double header = layout.Band(Report_Band_Kind::Page_Header).Height;
    const double footer = layout.Band(Report_Band_Kind::Page_Footer).Height;
    const QString expected = QString::asprintf("page\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f", paper.width(),
                                               paper.height(), m.left(), m.right(), m.top() + header,
                                               m.bottom() + footer, m.top(), m.bottom());
    EXPECT_EQ(Lines(dump, "page\t"), std::vector<std::string>{expected.toStdString()});
    EXPECT_EQ(Lines(dump, "font\t"), (std::vector<std::string>{"font\tascii\tTimes New Roman", "font\teastAsia\t宋体",
                                                               "font\thAnsi\tTimes New Roman"}));
}

// Whatever a name holds, it comes through as the same text: markup, entities and quotes are
// escaped, what looks like a formula stays as written (a document runs nothing), control
// characters that XML cannot hold are left out, tabs and line breaks stay.
TEST_F(Docx_Export, Texts_Come_Through_As_Text)
{
    const struct {
        const char *Name, *Shown;
    } cases[] = {
        {"<b>bold</b> & <![CDATA[x]]>", "<b>bold</b> & <![CDATA[x]]>"},
        {"&amp; &#65; &lt;", "&amp; &#65; &lt;"},
        {"\"double\" 'single'", "\\\"double\\\" 'single'"},
        {"=HYPERLINK(\"http://x\",\"x\")", "=HYPERLINK(\\\"http://x\\\",\\\"x\\\")"},
        {"+1", "+1"},
        {"-2", "-2"},
        {"@SUM(A1)", "@SUM(A1)"},
        {"a\x01" "b\x08" "c\x0B" "d\x0C" "e\x1F" "f\x7F", "abcdef\x7F"},
        {"tab\there", "tab\\there"},
        {"cr\r\nlf\rcr", "cr\\nlf\\ncr"},
    };
    for (const auto &c : cases)
        export_test::Add_Component(Project, c.Name, "2013-4-9", 10, 2, -3, {10});
    Project.Project_Name = "<&\"\x01'>";
    const std::vector<std::string> dump = Export_And_Dump();
    int row = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++row;
        EXPECT_EQ(Lines(dump, "cell\t2\t" + std::to_string(row) + "\t2\t"),
                  std::vector<std::string>{Cell(2, row, 2, c.Shown)});
        EXPECT_EQ(Lines(dump, std::string("paragraph\tHeading 2\t\"构件：") + c.Shown + "\"").size(), 1u);
    }
    EXPECT_EQ(Lines(dump, "header\t"), std::vector<std::string>{"header\t\"工程名称：<&\\\"'>\\t报告编号：\""});
    EXPECT_EQ(Lines(dump, "reader failed"), std::vector<std::string>{});
}

// The inspection record: the people, the instrument and its calibration after the twelve texts
// (only those given), each component's location in the summary and its heading, its remark under
// its table, the names in the signature lines. These texts are not limited to what GBK can store,
// and markup in them stays text.
TEST_F(Docx_Export, InspectionRecordIsPrintedWhereTheReportHasIt)
{
    Fill_Docx_Fixture(Project);
    Inspection_Details &details = Project.Details;
    details.Testing_Organisation = "<检测> & 中心";
    details.Tester = "김민수";
    details.Reviewer = "李四 😀";
    details.Approver = "王五";
    details.Instrument_Serial = "";
    details.Calibration_Certificate = "JD-2026/07 \"A&B\"";
    details.Calibration_Valid_Until = Civil_Date{2027, 3, 31};
    Project.Elements[0]->Location = "3号楼 5层 B-C/2-3轴 <北> & 東";
    Project.Elements[0]->Remark = "表面潮湿，\n复测 <2> & 😀";
    Project.Elements[1]->Location = "无测点的部位";
    Project.Elements[1]->Remark = "无测点的备注"; // no block of its own, so nowhere
    const std::vector<std::string> dump = Export_And_Dump();

    EXPECT_EQ(Lines(dump, "table\t"),
              (std::vector<std::string>{"table\t1\t10\t4", "table\t2\t4\t15", "table\t3\t3\t6", "table\t4\t1\t6",
                                        "table\t5\t5\t4", "table\t6\t3\t6", "table\t7\t1\t6", "table\t8\t2\t4",
                                        "table\t9\t3\t6", "table\t10\t1\t3"}));
    const std::vector<std::string> information = Cells_Of(dump, 1);
    ASSERT_EQ(information.size(), 40u);
    EXPECT_EQ(std::vector<std::string>(information.begin() + 24, information.end()),
              Cells(1,
                    {{"检测单位", "<检测> & 中心", "检测人", "김민수"},
                     {"审核人", "李四 😀", "批准人", "王五"},
                     {"仪器型号", "TK360-R", "检定证书编号", "JD-2026/07 \\\"A&B\\\""},
                     {"检定有效期至", "2027-3-31", "", ""}},
                    7));
    EXPECT_EQ(Lines(dump, "cell\t2\t1\t3\t"), std::vector<std::string>{Cell(2, 1, 3, "部位")});
    EXPECT_EQ(Lines(dump, "cell\t2\t2\t3\t"), std::vector<std::string>{Cell(2, 2, 3, "3号楼 5层 B-C/2-3轴 <北> & 東")});
    EXPECT_EQ(Lines(dump, "cell\t2\t3\t3\t"), std::vector<std::string>{Cell(2, 3, 3, "无测点的部位")});
    EXPECT_EQ(Lines(dump, "cell\t2\t4\t3\t"), std::vector<std::string>{Cell(2, 4, 3, "")});
    EXPECT_EQ(Lines(dump, "paragraph\t"),
              (std::vector<std::string>{
                  "paragraph\tTitle\t\"非金属板厚度检测报告\"", "paragraph\tHeading 1\t\"一、工程信息\"",
                  "paragraph\tHeading 1\t\"二、构件汇总\"", "paragraph\tHeading 1\t\"三、检测结果\"",
                  "paragraph\tHeading 2\t\"构件：东墙板\\t部位：3号楼 5层 B-C/2-3轴 <北> & 東\"",
                  "paragraph\tNormal\t\"备注：表面潮湿，\\n复测 <2> & 😀\"",
                  "paragraph\tHeading 2\t\"构件：line\\nbreak\"", "paragraph\tHeading 1\t\"四、检测结论\"",
                  "paragraph\tNormal\t\"共检测构件 2 个，测点 5 个，合格 3 个，合格率 60.00%。\"",
                  "paragraph\tClosing\t\"（以下空白）\""}));
    // The remark follows the summary of its component, before the next component's heading.
    EXPECT_EQ(
        Lines(dump, "after\t6\t"),
        (std::vector<std::string>{"after\t6\t\"备注：表面潮湿，\\n复测 <2> & 😀\"", "after\t6\t\"构件：line\\nbreak\""}));
    EXPECT_EQ(Cells_Of(dump, 10), Cells(10, {{"检测：김민수", "审核：李四 😀", "批准：王五"}}));
    EXPECT_EQ(Lines(dump, "reader failed"), std::vector<std::string>{});
}

// Progress counts the components, then stays at the end while the document is packed; a stop at
// any point, the packing included, leaves the old file and nothing else.
TEST_F(Docx_Export, Progress_Is_Reported_And_A_Stop_Leaves_The_Old_File)
{
    Fill_Docx_Fixture(Project);
    std::vector<std::pair<int64_t, int64_t>> reports;
    Docx_Export_Options options;
    options.Progress = [&reports](int64_t done, int64_t total) {
        reports.emplace_back(done, total);
        return true;
    };
    ASSERT_EQ(Export_Project_Docx(Project, Document, options), Export_Result::Written);
    ASSERT_GE(reports.size(), 4u);
    for (int64_t done = 0; done <= 3; ++done)
        EXPECT_EQ(reports[done], std::make_pair(done, int64_t{3}));
    for (std::size_t i = 4; i < reports.size(); ++i)
        EXPECT_EQ(reports[i], std::make_pair(int64_t{3}, int64_t{3}));

    for (const int64_t stop_at : {0, 1, 3}) {
        SCOPED_TRACE(stop_at);
        model_test::Write_File(Document, "old");
        options.Progress = [stop_at](int64_t done, int64_t) { return done < stop_at; };
        EXPECT_EQ(Export_Project_Docx(Project, Document, options), Export_Result::Cancelled);
        EXPECT_EQ(model_test::Read_File(Document), "old");
        EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"report.docx"});
    }
}

// A full disk, as a file size limit in a child process: the body, a picture or the package
// cannot be written whole (the last limit lets every temporary file through, only not the whole
// document). The export fails and leaves the old file, and no temporary file, behind.
// Every export runs in a child: painting a large picture hands work to threads of Qt's own, which
// a process forked after they started would wait for in vain.
class Docx_Export_In_A_Child : public Docx_Export {
protected:
    // The export's result, or -1 when the child did not end by itself.
    int Export_In_A_Child(rlim_t limit)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
            const rlimit size{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0)
                _exit(91);
            _exit(static_cast<int>(Export_Project_Docx(Project, Document)));
        }
        int status = -1;
        return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Docx_Export_In_A_Child, Full_Device_Fails_And_Leaves_The_Old_File)
{
    Fill_Docx_Fixture(Project);
    ASSERT_EQ(Export_In_A_Child(RLIM_INFINITY), static_cast<int>(Export_Result::Written));
    const auto whole = static_cast<rlim_t>(std::filesystem::file_size(Document));
    for (const rlim_t limit : {rlim_t{4096}, rlim_t{40000}, whole - 100}) {
        model_test::Write_File(Document, "old");
        EXPECT_EQ(Export_In_A_Child(limit), static_cast<int>(Export_Result::Failed)) << limit;
        EXPECT_TRUE(model_test::Read_File(Document) == "old") << limit;
        EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"report.docx"}) << limit;
    }
}

TEST_F(Docx_Export, Missing_Folder_Fails)
{
    Fill_Docx_Fixture(Project);
    EXPECT_EQ(Export_Project_Docx(Project, Folder + "/absent/report.docx"), Export_Result::Failed);
}

// Opened by a real client: LibreOffice converts the document to PDF, in which every component's
// name and the totals can be read.
TEST_F(Docx_Export, LibreOffice_Converts_It_To_A_Pdf_With_Every_Name_And_The_Totals)
{
    const char *names[] = {"甲板一", "乙墙二", "丙梁三", "丁柱四", "戊板五", "己墙六", "庚梁七", "辛柱八"};
    int seed = 0;
    for (const char *name : names) {
        Depth_Element &element = *Project.Add_Element();
        element.Name = Gbk(name).c_str();
        element.Check_Date = "2026/12/18";
        element.Design_Depth = 120;
        element.Points_Num = 30;
        for (int i = 0; i < element.Points_Num; ++i)
            element.Depths[i] = 114 + (i * 7 + seed) % 16;
        element.Compute_Statistics();
        ++seed;
    }
    Project.Project_Name = Gbk("城南工程").c_str();
    ASSERT_EQ(Export_Project_Docx(Project, Document), Export_Result::Written);
    const Project_Totals totals = Sum_Totals(Project);

    const QString folder = QString::fromStdString(Folder);
    QProcess office;
    office.setWorkingDirectory(folder);
    office.start(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=file://") + folder + QStringLiteral("/office-profile"),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                  QStringLiteral("--outdir"), folder, QString::fromStdString(Document)});
    ASSERT_TRUE(office.waitForFinished(180000)) << "soffice (libreoffice-writer-nogui) did not finish";
    EXPECT_EQ(office.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(office.exitCode(), 0) << office.readAllStandardError().toStdString();
    const QString pdf = folder + QStringLiteral("/report.pdf");
    ASSERT_TRUE(QFile::exists(pdf)) << office.readAllStandardOutput().toStdString();
    const QStringList words = Pdf_Words(pdf);
    const QString text = words.join(QLatin1Char(' '));
    for (const char *name : names)
        EXPECT_GE(words.count(QStringLiteral("构件：") + QString::fromUtf8(name)), 1) << name;
    EXPECT_GE(Find_Words(words, 0, {QStringLiteral("测点总数"), QString::number(totals.Points), QStringLiteral("合格总数"),
                                    QString::number(totals.Passes), QStringLiteral("整体合格率"),
                                    QString::fromStdString(totals.Pass_Rate())}),
              0)
        << text.toStdString();
    EXPECT_GE(Find_Words(words, 0, {QStringLiteral("工程名称：城南工程")}), 0);
    // The footer's fields were computed for every page.
    const QStringList pages = Run_Tool(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n')).filter(QStringLiteral("Pages:"));
    ASSERT_EQ(pages.size(), 1);
    const int count = pages[0].section(QLatin1Char(':'), 1).trimmed().toInt();
    EXPECT_GT(count, 1);
    const QString joined = words.join(QString());
    for (int page = 1; page <= count; ++page)
        EXPECT_TRUE(joined.contains(QStringLiteral("第%1页共%2页").arg(page).arg(count))) << page;
}

} // namespace
