// The Excel workbook export, read back by an independent reader: openpyxl, through a small
// script that prints every cell, format, sheet setting and rule it finds, one fact a line.
#include "model/Acceptance_rule.h"
#include "tests/report/Export_test_fixture.h"
#include "tests/model/Model_test_support.h"
#include "tests/report/Workbook_dump.h"
#include "report/Xlsx_export.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using export_test::Lines;

std::string Field(const std::string &line, int index)
{
    std::istringstream in(line);
    std::string field;
    for (int i = 0; i <= index && std::getline(in, field, '\t'); ++i) {
    }
    return field;
}

// Three components: a Chinese name with a failing reading, one without readings whose stored
// pass count is left over, and one whose name and date would be formulas if taken as such.
void Fill_Workbook_Fixture(Depth_Project &project)
{
    export_test::Add_Component(project, "\xB6\xAB\xC7\xBD\xB0\xE5", "2013-4-9", 10, 2, -3, {12, 13, 7, 6}); // 东墙板
    export_test::Add_Component(project, "A,1 \"east\"", "2013-04-09", 100, 8, -5, {});
    export_test::Add_Component(project, "=HYPERLINK(\"http://x\"&A1,\"x\")", "+1", -5, 0, 0, {-5});
    for (const auto &element : project.Elements)
        element->Compute_Statistics();
    // Where the first component is and a remark of two lines that would be a formula.
    project.Get_Element(0)->Location = "3号楼 5层 B-C/2-3轴";
    project.Get_Element(0)->Remark = "=1+1\n表面有裂缝";
    project.Details.Tester = "张三";
    project.Details.Calibration_Certificate = "=JD-1";
    project.Details.Calibration_Valid_Until = Civil_Date{2027, 3, 31};
    project.Get_Element(1)->Pass_Points_Num = 3;
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        project.Text(i) = "";
    project.Project_Name = "\xB6\xAB\xC7\xBD"; // 东墙
    project.Report_Date = "2013-5-1";
    project.Check_Basis = "@SUM(A1)";
}

class Xlsx_Export : public testing::Test {
protected:
    void SetUp() override
    {
        Folder = model_test::Fresh_Folder();
        Workbook = Folder + "/project.xlsx";
        Fill_Workbook_Fixture(Project);
    }

    std::vector<std::string> Export_And_Dump(const Xlsx_Export_Options &options = {})
    {
        EXPECT_EQ(Export_Project_Xlsx(Project, Workbook, options), Xlsx_Export_Result::Written);
        return export_test::Workbook_Dump(Workbook);
    }

    Depth_Project Project;
    std::string Folder;
    std::string Workbook;
};

const char Header_Fill[] = "\tfill=FFDDEBF7";
const char Failing_Fill[] = "\tfill=FFFFC7CE";

TEST_F(Xlsx_Export, Summary_Holds_Every_Component_And_The_Totals)
{
    const std::string h = Header_Fill, f = Failing_Fill;
    // The mean and 标准差 with one decimal, 极差, the component's 判定; under the totals the batch
    // verdict with the rule, and the conclusion.
    const std::vector<std::string> expected = {
        "cell\t汇总\tA1\ts\t\"序号\"" + h, "cell\t汇总\tB1\ts\t\"构件名称\"" + h, "cell\t汇总\tC1\ts\t\"部位\"" + h,
        "cell\t汇总\tD1\ts\t\"检测日期\"" + h,
        "cell\t汇总\tE1\ts\t\"设计厚度(mm)\"" + h, "cell\t汇总\tF1\ts\t\"允许正偏差(mm)\"" + h,
        "cell\t汇总\tG1\ts\t\"允许负偏差(mm)\"" + h, "cell\t汇总\tH1\ts\t\"测点数\"" + h,
        "cell\t汇总\tI1\ts\t\"最大值(mm)\"" + h, "cell\t汇总\tJ1\ts\t\"最小值(mm)\"" + h,
        "cell\t汇总\tK1\ts\t\"平均值(mm)\"" + h, "cell\t汇总\tL1\ts\t\"合格点数\"" + h, "cell\t汇总\tM1\ts\t\"合格率\"" + h,
        "cell\t汇总\tN1\ts\t\"极差(mm)\"" + h, "cell\t汇总\tO1\ts\t\"标准差(mm)\"" + h, "cell\t汇总\tP1\ts\t\"判定\"" + h,
        "cell\t汇总\tQ1\ts\t\"备注\"" + h,
        // two of four readings fail: the whole row is highlighted
        "cell\t汇总\tA2\tn\t1" + f, "cell\t汇总\tB2\ts\t\"东墙板\"" + f,
        "cell\t汇总\tC2\ts\t\"3号楼 5层 B-C/2-3轴\"" + f, "cell\t汇总\tD2\ts\t\"2013-4-9\"" + f,
        "cell\t汇总\tE2\tn\t10" + f, "cell\t汇总\tF2\tn\t2\tformat=+0;-0;0" + f, "cell\t汇总\tG2\tn\t-3\tformat=+0;-0;0" + f,
        "cell\t汇总\tH2\tn\t4" + f, "cell\t汇总\tI2\tn\t13" + f, "cell\t汇总\tJ2\tn\t6" + f,
        "cell\t汇总\tK2\tn\t9.5\tformat=0.0" + f, "cell\t汇总\tL2\tn\t2" + f, "cell\t汇总\tM2\tn\t0.5\tformat=0.00%" + f,
        "cell\t汇总\tN2\tn\t7" + f, "cell\t汇总\tO2\tn\t3.51188458428425\tformat=0.0" + f,
        "cell\t汇总\tP2\ts\t\"50.00%\"" + f, "cell\t汇总\tQ2\ts\t\"=1+1\\n表面有裂缝\"" + f,
        // no readings: no largest, smallest, mean, 极差 or 标准差, and no passes whatever the record stores
        "cell\t汇总\tA3\tn\t2", "cell\t汇总\tB3\ts\t\"A,1 \\\"east\\\"\"", "cell\t汇总\tD3\ts\t\"2013-04-09\"",
        "cell\t汇总\tE3\tn\t100", "cell\t汇总\tF3\tn\t8\tformat=+0;-0;0", "cell\t汇总\tG3\tn\t-5\tformat=+0;-0;0",
        "cell\t汇总\tH3\tn\t0", "cell\t汇总\tL3\tn\t0", "cell\t汇总\tM3\tn\t0\tformat=0.00%", "cell\t汇总\tP3\ts\t\"—\"",
        // one reading: 极差 0 and no 标准差
        "cell\t汇总\tA4\tn\t3", "cell\t汇总\tB4\ts\t\"=HYPERLINK(\\\"http://x\\\"&A1,\\\"x\\\")\"",
        "cell\t汇总\tD4\ts\t\"+1\"", "cell\t汇总\tE4\tn\t-5", "cell\t汇总\tF4\tn\t0\tformat=+0;-0;0",
        "cell\t汇总\tG4\tn\t0\tformat=+0;-0;0", "cell\t汇总\tH4\tn\t1", "cell\t汇总\tI4\tn\t-5", "cell\t汇总\tJ4\tn\t-5",
        "cell\t汇总\tK4\tn\t-5\tformat=0.0", "cell\t汇总\tL4\tn\t1", "cell\t汇总\tM4\tn\t1\tformat=0.00%",
        "cell\t汇总\tN4\tn\t0", "cell\t汇总\tP4\ts\t\"100.00%\"",
        // the totals as the window counts them: 5 readings, 3 passing
        "cell\t汇总\tB6\ts\t\"合计\"" + h, "cell\t汇总\tH6\tn\t5" + h, "cell\t汇总\tK6\tn\t6.6\tformat=0.0",
        "cell\t汇总\tL6\tn\t3" + h, "cell\t汇总\tM6\tn\t0.6\tformat=0.00%", "cell\t汇总\tN6\tn\t18",
        "cell\t汇总\tO6\tn\t7.16240183178799\tformat=0.0",
        "cell\t汇总\tB7\ts\t\"判定\"" + h, "cell\t汇总\tC7\ts\t\"—\"", "cell\t汇总\tD7\ts\t\"逐点判定\"",
        "cell\t汇总\tB8\ts\t\"检测结论\"" + h,
        "cell\t汇总\tC8\ts\t\"共检测构件 2 个，测点 5 个，合格 3 个，合格率 60.00%。\""};
    EXPECT_EQ(Lines(Export_And_Dump(), "cell\t汇总\t"), expected);
}

TEST_F(Xlsx_Export, Readings_And_Project_Texts_Are_Every_Cell)
{
    const std::string h = Header_Fill;
    const std::vector<std::string> readings = {
        "cell\t测点数据\tA1\ts\t\"序号\"" + h, "cell\t测点数据\tB1\ts\t\"构件名称\"" + h, "cell\t测点数据\tC1\ts\t\"部位\"" + h,
        "cell\t测点数据\tD1\ts\t\"测点\"" + h, "cell\t测点数据\tE1\ts\t\"厚度(mm)\"" + h,
        "cell\t测点数据\tF1\ts\t\"偏差(mm)\"" + h, "cell\t测点数据\tG1\ts\t\"判定\"" + h,
        "cell\t测点数据\tA2\tn\t1", "cell\t测点数据\tB2\ts\t\"东墙板\"", "cell\t测点数据\tC2\ts\t\"3号楼 5层 B-C/2-3轴\"", "cell\t测点数据\tD2\tn\t1",
        "cell\t测点数据\tE2\tn\t12", "cell\t测点数据\tF2\tn\t2", "cell\t测点数据\tG2\ts\t\"合格\"",
        "cell\t测点数据\tA3\tn\t1", "cell\t测点数据\tB3\ts\t\"东墙板\"", "cell\t测点数据\tC3\ts\t\"3号楼 5层 B-C/2-3轴\"", "cell\t测点数据\tD3\tn\t2",
        "cell\t测点数据\tE3\tn\t13", "cell\t测点数据\tF3\tn\t3", "cell\t测点数据\tG3\ts\t\"不合格\"",
        "cell\t测点数据\tA4\tn\t1", "cell\t测点数据\tB4\ts\t\"东墙板\"", "cell\t测点数据\tC4\ts\t\"3号楼 5层 B-C/2-3轴\"", "cell\t测点数据\tD4\tn\t3",
        "cell\t测点数据\tE4\tn\t7", "cell\t测点数据\tF4\tn\t-3", "cell\t测点数据\tG4\ts\t\"合格\"",
        "cell\t测点数据\tA5\tn\t1", "cell\t测点数据\tB5\ts\t\"东墙板\"", "cell\t测点数据\tC5\ts\t\"3号楼 5层 B-C/2-3轴\"", "cell\t测点数据\tD5\tn\t4",
        "cell\t测点数据\tE5\tn\t6", "cell\t测点数据\tF5\tn\t-4", "cell\t测点数据\tG5\ts\t\"不合格\"",
        // the component without readings has no row here
        "cell\t测点数据\tA6\tn\t3", "cell\t测点数据\tB6\ts\t\"=HYPERLINK(\\\"http://x\\\"&A1,\\\"x\\\")\"",
        "cell\t测点数据\tD6\tn\t1", "cell\t测点数据\tE6\tn\t-5", "cell\t测点数据\tF6\tn\t0",
        "cell\t测点数据\tG6\ts\t\"合格\""};
    const std::vector<std::string> texts = {
        "cell\t工程信息\tA1\ts\t\"工程名称\"" + h, "cell\t工程信息\tB1\ts\t\"东墙\"",
        "cell\t工程信息\tA2\ts\t\"报告编号\"" + h, "cell\t工程信息\tA3\ts\t\"委托单位\"" + h,
        "cell\t工程信息\tA4\ts\t\"报告日期\"" + h, "cell\t工程信息\tB4\ts\t\"2013-5-1\"",
        "cell\t工程信息\tA5\ts\t\"建设单位\"" + h, "cell\t工程信息\tA6\ts\t\"检测日期\"" + h,
        "cell\t工程信息\tA7\ts\t\"设计单位\"" + h, "cell\t工程信息\tA8\ts\t\"检测原因\"" + h,
        "cell\t工程信息\tA9\ts\t\"监理单位\"" + h, "cell\t工程信息\tA10\ts\t\"检测设备\"" + h,
        "cell\t工程信息\tA11\ts\t\"施工单位\"" + h, "cell\t工程信息\tA12\ts\t\"检测依据\"" + h,
        "cell\t工程信息\tB12\ts\t\"@SUM(A1)\"",
        // the people, the instrument and its calibration follow the twelve texts
        "cell\t工程信息\tA13\ts\t\"检测单位\"" + h, "cell\t工程信息\tA14\ts\t\"检测人\"" + h,
        "cell\t工程信息\tB14\ts\t\"张三\"", "cell\t工程信息\tA15\ts\t\"审核人\"" + h,
        "cell\t工程信息\tA16\ts\t\"批准人\"" + h, "cell\t工程信息\tA17\ts\t\"仪器型号\"" + h,
        "cell\t工程信息\tB17\ts\t\"TK360-R\"", "cell\t工程信息\tA18\ts\t\"仪器编号\"" + h,
        "cell\t工程信息\tA19\ts\t\"检定证书编号\"" + h, "cell\t工程信息\tB19\ts\t\"=JD-1\"",
        "cell\t工程信息\tA20\ts\t\"检定有效期至\"" + h, "cell\t工程信息\tB20\ts\t\"2027-3-31\""};
    const std::vector<std::string> dump = Export_And_Dump();
    EXPECT_EQ(Lines(dump, "cell\t测点数据\t"), readings);
    EXPECT_EQ(Lines(dump, "cell\t工程信息\t"), texts);
}

TEST_F(Xlsx_Export, Sheets_Have_Frozen_Headers_Filters_Fitted_Columns_And_The_Failing_Rule)
{
    const std::vector<std::string> dump = Export_And_Dump();
    EXPECT_EQ(Lines(dump, "sheet\t"), (std::vector<std::string>{"sheet\t汇总\tfreeze=A2\tfilter=A1:Q4",
                                                                  "sheet\t测点数据\tfreeze=A2\tfilter=A1:G6",
                                                                  "sheet\t工程信息\tfreeze=None\tfilter=None"}));
    EXPECT_EQ(Lines(dump, "rule\t"),
              std::vector<std::string>{"rule\t测点数据\tG2:G6\tcellIs\tequal\t\"不合格\"\tfont=FF9C0006\tfill=FFFFC7CE"});
    // The name column fits the longest name (29 characters); 序号 stays narrow.
    for (const std::string sheet : {"汇总", "测点数据"}) {
        const double number = std::stod(Field(Lines(dump, "width\t" + sheet + "\tA\t").at(0), 3));
        const double name = std::stod(Field(Lines(dump, "width\t" + sheet + "\tB\t").at(0), 3));
        EXPECT_GE(name, 29) << sheet;
        EXPECT_LT(number, 10) << sheet;
    }
    // 报告日期 (4 Chinese characters) is wider than the digits of a date.
    EXPECT_GE(std::stod(Field(Lines(dump, "width\t工程信息\tA\t").at(0), 3)), 8);
}

// Judged by a rule that judges components: each component's verdict by its rounded mean (9.5
// rounds to 10, the design thickness), and the batch verdict and conclusion under the totals.
TEST_F(Xlsx_Export, Summary_Gives_The_Verdicts_Of_The_Projects_Rule)
{
    Project.Rule = *Find_Rule("GB 50204-2015 楼板厚度");
    const std::vector<std::string> dump = Export_And_Dump();
    const auto cell = [&](const std::string &name) { return Field(Lines(dump, "cell\t汇总\t" + name + "\t").at(0), 4); };
    EXPECT_EQ(cell("P2"), "\"合格\"");
    EXPECT_EQ(cell("P3"), "\"—\""); // no readings
    EXPECT_EQ(cell("P4"), "\"合格\"");
    EXPECT_EQ(cell("C7"), "\"合格\"");
    EXPECT_EQ(cell("D7"), "\"GB 50204-2015 楼板厚度\"");
    EXPECT_EQ(cell("C8"), "\"依据 GB 50204-2015，共检测构件 2 个，合格 2 个，合格率 100.00%，判定为合格。\"");
}

// Texts that a spreadsheet would run as formulas are stored as texts, with not one formula in the file.
TEST_F(Xlsx_Export, Formula_Like_Texts_Stay_Texts)
{
    Project.Clear_Elements();
    const std::vector<std::string> names = {"=1+1", "+1", "-1", "@A1", "\tx", "\rx", "=cmd|' /C calc'!A0"};
    for (const std::string &name : names)
        export_test::Add_Component(Project, name.c_str(), "=TODAY()", 0, 0, 0, {0});
    const std::vector<std::string> dump = Export_And_Dump();
    const std::vector<std::string> cells = Lines(dump, "cell\t汇总\tB");
    ASSERT_EQ(cells.size(), names.size() + 4); // with the header and the labels of the totals, 判定 and 检测结论
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Field(cells[i + 1], 3), "s") << cells[i + 1];
        const std::vector<std::string> reading = Lines(dump, "cell\t测点数据\tB" + std::to_string(i + 2) + "\t");
        ASSERT_EQ(reading.size(), 1u);
        EXPECT_EQ(Field(reading[0], 3), "s");
    }
    EXPECT_EQ(Field(cells[1], 4), "\"=1+1\"");
    EXPECT_EQ(Field(cells[5], 4), "\"\\tx\"");
    EXPECT_EQ(Field(Lines(dump, "cell\t汇总\tD2\t").at(0), 4), "\"=TODAY()\"");
    EXPECT_EQ(Lines(dump, "formulas\t"), std::vector<std::string>{"formulas\t0"});
}

// Every text reads back as it was, control characters and what looks like an escape included;
// a text longer than a cell holds keeps the first 32,767 characters, and the export says which.
TEST_F(Xlsx_Export, Texts_Read_Back_As_They_Were_And_Cut_Ones_Are_Named)
{
    Project.Clear_Elements();
    const struct {
        std::string Name;
        std::string Json; // as the reader prints it
    } names[] = {
        {"a\rb\r\nc", "\"a\\rb\\r\\nc\""},
        {"\x01\x02\x1F\x7F tab\t", "\"\\u0001\\u0002\\u001f\x7F tab\\t\""},
        {"_x0041_ and _x005F_ and _x00", "\"_x0041_ and _x005F_ and _x00\""},
        {" lead and trail ", "\" lead and trail \""},
        {std::string(40000, 'a'), "\"" + std::string(32767, 'a') + "\""},
    };
    for (const auto &name : names)
        export_test::Add_Component(Project, name.Name.c_str(), "2024-1-2", 10, 1, -1, {10});
    std::string chinese;
    for (int i = 0; i < 40000; ++i)
        chinese += "\xB2\xE2"; // 测
    Project.Report_Serial = chinese.c_str();
    std::vector<std::string> cut;
    Xlsx_Export_Options options;
    options.Cut_Texts = &cut;
    const std::vector<std::string> dump = Export_And_Dump(options);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(i);
        const std::string row = std::to_string(i + 2);
        ASSERT_EQ(Lines(dump, "cell\t汇总\tB" + row + "\t").size(), 1u);
        EXPECT_EQ(Field(Lines(dump, "cell\t汇总\tB" + row + "\t")[0], 4), names[i].Json);
        ASSERT_EQ(Lines(dump, "cell\t测点数据\tB" + row + "\t").size(), 1u);
        EXPECT_EQ(Field(Lines(dump, "cell\t测点数据\tB" + row + "\t")[0], 4), names[i].Json);
    }
    std::string chinese_kept;
    for (int i = 0; i < 32767; ++i)
        chinese_kept += "测";
    EXPECT_EQ(Field(Lines(dump, "cell\t工程信息\tB2\t").at(0), 4), "\"" + chinese_kept + "\"");
    EXPECT_EQ(cut, (std::vector<std::string>{"第 5 个构件的名称", "工程信息“报告编号”"}));
}

// The readings continue over numbered sheets, each with its own header: a sheet limit injected
// here stands for Excel's 1,048,576 rows. The rows of all sheets together are the rows of one.
TEST_F(Xlsx_Export, Readings_Continue_On_Further_Sheets_And_None_Is_Lost)
{
    for (const auto &element : Project.Elements) // every row then has a cell in each column
        element->Location = "L";
    const std::vector<std::string> whole = Lines(Export_And_Dump(), "cell\t测点数据\t");
    std::vector<std::string> whole_rows; // the five reading rows, without sheet and cell names
    for (const std::string &line : whole)
        if (Field(line, 2).substr(1) != "1")
            whole_rows.push_back(Field(line, 3) + Field(line, 4));
    struct Split {
        int64_t Rows_Per_Sheet;
        std::vector<std::string> Sheets; // name: data rows
    };
    const Split splits[] = {
        {3, {"测点数据:2", "测点数据 2:2", "测点数据 3:1"}},
        {5, {"测点数据:4", "测点数据 2:1"}},
        {6, {"测点数据:5"}}, // exactly full: no empty sheet follows
        {2, {"测点数据:1", "测点数据 2:1", "测点数据 3:1", "测点数据 4:1", "测点数据 5:1"}},
    };
    for (const Split &split : splits) {
        Xlsx_Export_Options options;
        options.Rows_Per_Sheet = split.Rows_Per_Sheet;
        const std::vector<std::string> dump = Export_And_Dump(options);
        std::vector<std::string> sheets, rows;
        for (const std::string &line : Lines(dump, "sheet\t测点数据")) {
            const std::string name = Field(line, 1);
            const std::vector<std::string> cells = Lines(dump, "cell\t" + name + "\t");
            EXPECT_EQ(Field(cells.at(6), 4), "\"判定\"") << name;
            EXPECT_EQ(Field(line, 2), "freeze=A2") << name;
            sheets.push_back(name + ":" + std::to_string(cells.size() / 7 - 1));
            for (std::size_t i = 7; i < cells.size(); ++i)
                rows.push_back(Field(cells[i], 3) + Field(cells[i], 4));
            const std::string last = std::to_string(cells.size() / 7);
            const std::string range = last == "2" ? "G2" : "G2:G" + last; // a single cell has no range
            EXPECT_EQ(Lines(dump, "rule\t" + name + "\t"),
                      std::vector<std::string>{"rule\t" + name + "\t" + range +
                                               "\tcellIs\tequal\t\"不合格\"\tfont=FF9C0006\tfill=FFFFC7CE"});
        }
        EXPECT_EQ(sheets, split.Sheets) << split.Rows_Per_Sheet;
        EXPECT_EQ(rows, whole_rows) << split.Rows_Per_Sheet;
        EXPECT_EQ(Field(Lines(dump, "sheet\t").back(), 1), "工程信息");
    }
}

TEST_F(Xlsx_Export, Empty_Project_Gives_Headers_And_Zero_Totals)
{
    Project.Clear_Elements();
    const std::vector<std::string> dump = Export_And_Dump();
    EXPECT_EQ(Lines(dump, "cell\t测点数据\t").size(), 7u);
    EXPECT_EQ(Lines(dump, "rule\t"), std::vector<std::string>{});
    EXPECT_EQ(Lines(dump, "cell\t汇总\tH3\t"), std::vector<std::string>{"cell\t汇总\tH3\tn\t0" + std::string(Header_Fill)});
    EXPECT_EQ(Lines(dump, "cell\t汇总\tM3\t"), std::vector<std::string>{"cell\t汇总\tM3\tn\t0\tformat=0.00%"});
}

// 100 more components of 100 readings, so that the export takes many rows and some time.
void Add_Full_Components(Depth_Project &project)
{
    for (int c = 0; c < 100; ++c) {
        Depth_Element &element = *project.Add_Element();
        element.Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[i] = 95 + i % 20;
        element.Compute_Statistics();
    }
}

// Progress is told from 0 up to every row there is; a stop leaves the old file and nothing else.
TEST_F(Xlsx_Export, Progress_Is_Reported_And_A_Stop_Leaves_The_Old_File)
{
    Add_Full_Components(Project);
    const int64_t rows = 103 + 5 + 100 * Max_Points; // a summary row per component, and the readings
    std::vector<std::pair<int64_t, int64_t>> reports;
    Xlsx_Export_Options options;
    options.Progress = [&reports](int64_t written, int64_t total) {
        reports.emplace_back(written, total);
        return true;
    };
    ASSERT_EQ(Export_Project_Xlsx(Project, Workbook, options), Xlsx_Export_Result::Written);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), std::make_pair(int64_t{0}, rows));
    EXPECT_EQ(reports.back(), std::make_pair(rows, rows));
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LT(reports[i - 1].first, reports[i].first);

    model_test::Write_File(Workbook, "old");
    options.Progress = [](int64_t written, int64_t) { return written < 5000; };
    EXPECT_EQ(Export_Project_Xlsx(Project, Workbook, options), Xlsx_Export_Result::Cancelled);
    EXPECT_EQ(model_test::Read_File(Workbook), "old");
    EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"project.xlsx"});
}

// A full disk, as a file size limit in a child process: the sheets' temporary data (which
// libxlsxwriter itself does not check) or the workbook cannot be written whole. The export
// fails and leaves the old file, and no temporary file, behind.
TEST_F(Xlsx_Export, Full_Device_Fails_And_Leaves_The_Old_File)
{
    Add_Full_Components(Project);
    for (const rlim_t limit : {rlim_t{4096}, rlim_t{60000}}) {
        model_test::Write_File(Workbook, "old");
        const pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
            const rlimit size{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0)
                _exit(91);
            _exit(Export_Project_Xlsx(Project, Workbook) == Xlsx_Export_Result::Failed ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << limit << ": " << status;
        EXPECT_TRUE(model_test::Read_File(Workbook) == "old") << limit; // not printed: it may be a workbook
        EXPECT_EQ(model_test::Folder_Entries(Folder), std::vector<std::string>{"project.xlsx"}) << limit;
    }
}

TEST_F(Xlsx_Export, Missing_Folder_Fails)
{
    EXPECT_EQ(Export_Project_Xlsx(Project, Folder + "/absent/project.xlsx"), Xlsx_Export_Result::Failed);
}

} // namespace
