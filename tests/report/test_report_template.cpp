// The template file: what a well-formed one gives, and that a faulty one is refused with the
// line that is wrong instead of being half used.
#include "tests/report/Report_test_support.h"
#include "report/S_report_template.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = Report_Text_Piece::Kind;

const QByteArray Minimal = "[fields]\n"
                           "Point_Id\n"
                           "[parameters]\n"
                           "Comp_Name\n"
                           "[detail]\n"
                           "height = 6\n";

// Parses a text that has to be well-formed. It uses EXPECT because ASSERT cannot be used in a
// function that returns a value: on a refusal the reason is recorded and the test goes on with
// whatever the result holds. Callers that index into the items therefore check their number with
// ASSERT first.
S_Report_Template Parsed(const QByteArray &text)
{
    S_Report_Template result;
    QString error;
    EXPECT_TRUE(Parse_Report_Template(text, result, error)) << error.toStdString();
    return result;
}

// Pins the names that the shipped template declares. The lists are compared whole and in order, so
// adding, renaming or moving a name in the template has to be repeated here.
TEST(Report_Template, DefaultTemplateDeclaresTheReportFieldsAndParameters)
{
    S_Report_Template layout;
    QString error;
    // ASSERT, because the checks below would only repeat the failure on an unfilled layout.
    ASSERT_TRUE(Load_Report_Template(QString::fromStdString(Default_Template_Path()), layout, error))
        << error.toStdString();
    EXPECT_EQ(layout.Fields,
              QStringList({"Project_Name", "Report_Serial", "Agent", "Report_Date", "Constructor", "Check_Date",
                           "Designer", "Check_Reason", "Supervisor", "Check_Tool", "Executer", "Check_Basis",
                           "Point_Id", "Depth", "Depth_Diff", "Depth_Relevant_Diff", "Depth_Pass",
                           "Testing_Organisation", "Tester", "Reviewer", "Approver", "Instrument_Model",
                           "Instrument_Serial", "Calibration_Certificate", "Calibration_Valid_Until"}));
    EXPECT_EQ(layout.Parameters,
              QStringList({"Comp_Name", "Comp_Check_Date", "Comp_Design_Depth", "Comp_Positive_Limit",
                           "Comp_Negative_Limit", "Comp_Max_Depth", "Comp_Min_Depth", "Comp_Points_Num",
                           "Comp_Avg_Depth", "Comp_Pass_Points_Num", "Comp_Pass_Percent", "Comp_Location",
                           "Comp_Remark", "Comp_Remark_Line", "Comp_Number",
                           "Total_Points_Num", "Total_Pass_Points_Num", "Total_Pass_Percent", "Comp_Range",
                           "Comp_Std_Dev", "Comp_Verdict", "Total_Avg_Depth", "Total_Range", "Total_Std_Dev",
                           "Total_Components", "Total_Pass_Components", "Total_Verdict", "Rule_Name", "Conclusion"}));
    EXPECT_EQ(layout.Version, Report_Template_Version);
    EXPECT_EQ(layout.Page_Size.id(), QPageSize::A4);
    // Every band has to be present, [summary] and [group_continued] among them, and version 1 does
    // not know those sections.
    for (int i = 0; i < Report_Band_Count; ++i)
        EXPECT_TRUE(layout.Bands[i].Present) << i;
}

// One item that uses each part of a text line: the rectangle, the options, and a content that
// mixes literals, a field, a parameter and the page numbers.
TEST(Report_Template, TextContentIsSplitIntoLiteralsAndValues)
{
    // Only the first two bars separate parts; the later one belongs to the content. In
    // "{{{Comp_Name}}}" the first two braces give a literal "{", the next one opens the value, and
    // after its closing brace the last two give a literal "}". Spaces inside the braces, as in "{
    // Pages }", do not count.
    const S_Report_Template layout =
        Parsed(Minimal + "text = 1 2 30 4 | right bold size=12 border wrap width=0.5 | "
                         "No.{Point_Id} of {{{Comp_Name}}} | {Page}/{ Pages }\n");
    const Report_Band &detail = layout.Band(Report_Band_Kind::Detail);
    ASSERT_EQ(detail.Items.size(), 1u);
    const Report_Item &item = detail.Items[0];
    EXPECT_EQ(item.Rect, QRectF(1, 2, 30, 4));
    // The option "right" sets the horizontal side only; the vertical centring comes without being
    // asked for.
    EXPECT_EQ(item.Align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_TRUE(item.Bold && item.Border && item.Wrap);
    EXPECT_EQ(item.Font_Size, 12);
    EXPECT_EQ(item.Pen_Width, 0.5);
    // Neighbouring literal characters form one piece, so the escaped brace joins the text beside
    // it: " of {" and "} | ". Pieces that stand for a value have an empty Text.
    const std::vector<std::pair<Kind, QString>> expected = {
        {Kind::Literal, "No."}, {Kind::Field, ""},      {Kind::Literal, " of {"},   {Kind::Parameter, ""},
        {Kind::Literal, "} | "}, {Kind::Page_Number, ""}, {Kind::Literal, "/"}, {Kind::Page_Count, ""}};
    // The loop below indexes the pieces by the expected count, so a different number has to end
    // the test here.
    ASSERT_EQ(item.Pieces.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(item.Pieces[i].Type, expected[i].first) << i;
        EXPECT_EQ(item.Pieces[i].Text, expected[i].second) << i;
    }
}

TEST(Report_Template, PageSizesByNameOrMillimetres)
{
    // Covers a named size, a size in millimetres that is wider than high and stays so, a name in
    // lower case turned to landscape (210 x 297 becomes 297 x 210), and a size in inches, Letter.
    const std::tuple<const char *, double, double> cases[] = {
        {"size = A5\n", 148, 210},
        {"size = 100 x 80\n", 100, 80},
        {"size = a4\norientation = landscape\n", 297, 210},
        {"size = Letter\n", 215.9, 279.4},
    };
    for (const auto &[page, width, height] : cases) {
        // The [page] section goes before Minimal, as anything after it would be read as part of
        // [detail]. The size line follows the margins directly, so it is still in [page]. Margins
        // of 5 mm leave room for the band on the smallest paper too: 80 - 10 = 70 mm of height for
        // a band of 6 mm.
        const QSizeF paper = Parsed(QByteArray("[page]\nmargins = 5 5 5 5\n") + page + Minimal).Paper_Size();
        // Half a millimetre of tolerance allows for paper sizes that are held in rounded units.
        EXPECT_NEAR(paper.width(), width, 0.5) << page;
        EXPECT_NEAR(paper.height(), height, 0.5) << page;
    }
}

TEST(Report_Template, CommentsBlankLinesAndByteOrderMarkAreIgnored)
{
    // Line ends are mixed on purpose: CR LF around Minimal and a bare LF inside it. A carriage
    // return that was not removed would show up at the end of the item's text below. The empty
    // part between the bars means no options.
    const S_Report_Template layout = Parsed("\xEF\xBB\xBF# a comment\r\n; another\r\n\r\n" + Minimal +
                                            "text = 0 0 10 6 | | 中文\r\n");
    ASSERT_EQ(layout.Band(Report_Band_Kind::Detail).Items.size(), 1u);
    EXPECT_EQ(layout.Band(Report_Band_Kind::Detail).Items[0].Pieces[0].Text, QStringLiteral("中文"));
}

// One faulty template and what its refusal has to say.
struct Faulty_Case {
    // Becomes part of the test's name, so it has to be unique in the list and made of letters and
    // digits only.
    const char *Name;
    QByteArray Text;
    const char *Error; // part of the reason given
};

// GoogleTest finds this overload by the argument's type and prints the case by name; without it a
// failure would show the bytes of the struct.
void PrintTo(const Faulty_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Faulty_Template : public testing::TestWithParam<Faulty_Case> {};

// Each case has to be refused, with the expected part in the reason and the caller's layout left
// as it was.
TEST_P(Faulty_Template, IsRefusedWithTheReason)
{
    S_Report_Template layout;
    // A mark set beforehand: a parser that wrote into the layout before finding the fault would
    // overwrite it with a default or a value read.
    layout.Font_Family = QStringLiteral("untouched");
    QString error;
    EXPECT_FALSE(Parse_Report_Template(GetParam().Text, layout, error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().Error))) << error.toStdString();
    EXPECT_EQ(layout.Font_Family, QStringLiteral("untouched")); // nothing half read
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Faulty_Template,
    testing::Values(
        Faulty_Case{"Empty", "", "no band"},
        Faulty_Case{"OnlyComments", "# nothing\n", "no band"},
        Faulty_Case{"TextBeforeSection", "height = 3\n[detail]\n", "line 1: text before the first section"},
        Faulty_Case{"UnclosedSection", "[detail\n", "line 1:"},
        Faulty_Case{"UnknownSection", "[details]\nheight = 3\n", "unknown section [details]"},
        Faulty_Case{"SectionTwice", "[detail]\n[detail]\n", "line 2: section [detail] appears twice"},
        Faulty_Case{"UnknownPageSetting", "[page]\ncolour = red\n" + Minimal, "line 2: unknown setting"},
        Faulty_Case{"UnknownPaper", "[page]\nsize = A9\n" + Minimal, "line 2:"},
        Faulty_Case{"PaperTooSmall", "[page]\nsize = 5 x 5\n" + Minimal, "line 2:"},
        Faulty_Case{"BadOrientation", "[page]\norientation = sideways\n" + Minimal, "line 2:"},
        Faulty_Case{"ThreeMargins", "[page]\nmargins = 1 2 3\n" + Minimal, "line 2: 4 numbers"},
        Faulty_Case{"MarginsFillThePage", "[page]\nmargins = 105 10 100 10\n" + Minimal, "margins"},
        Faulty_Case{"NotANumber", "[detail]\nheight = six\n", "line 2: \"six\" is not a number"},
        Faulty_Case{"NotFinite", "[detail]\nheight = nan\n", "line 2:"},
        Faulty_Case{"FontTooLarge", "[page]\nfont_size = 1e9\n" + Minimal, "line 2:"},
        Faulty_Case{"BandHigherThanPage", "[detail]\nheight = 400\n", "line 2:"},
        Faulty_Case{"PageBandsFillThePage", "[page_header]\nheight = 150\n[page_footer]\nheight = 150\n", "no room"},
        Faulty_Case{"BandHigherThanRoom", "[page_header]\nheight = 200\n[detail]\nheight = 80\n", "[detail] is higher"},
        Faulty_Case{"UnknownBandSetting", "[detail]\nheight = 5\nimage = logo.png\n", "line 3: unknown setting"},
        Faulty_Case{"BareWordInBand", "[detail]\nheight\n", "line 2: unknown setting"},
        Faulty_Case{"TextWithThreeNumbers", Minimal + "text = 1 2 3 | | x\n", "line 7: 4 numbers"},
        Faulty_Case{"TextWithoutContent", Minimal + "text = 1 2 3 4\n", "line 7: text = X Y W H"},
        Faulty_Case{"NegativeWidth", Minimal + "box = 1 2 -3 4\n", "line 7:"},
        Faulty_Case{"LineWithContent", Minimal + "line = 0 0 1 1 | | x\n", "line 7:"},
        Faulty_Case{"UnknownOption", Minimal + "text = 0 0 5 5 | bolt | x\n", "line 7: unknown option \"bolt\""},
        Faulty_Case{"BadOptionValue", Minimal + "text = 0 0 5 5 | size=big | x\n", "line 7:"},
        Faulty_Case{"UnknownValue", Minimal + "text = 0 0 5 5 | | {Depht}\n", "line 7: {Depht} is no field"},
        Faulty_Case{"UnclosedValue", Minimal + "text = 0 0 5 5 | | {Point_Id\n", "line 7:"},
        Faulty_Case{"SingleClosingBrace", Minimal + "text = 0 0 5 5 | | a } b\n", "line 7:"},
        Faulty_Case{"FieldTwice", "[fields]\nDepth\nDepth\n[detail]\n", "line 3: the name Depth is used twice"},
        Faulty_Case{"FieldAndParameter", "[fields]\nDepth\n[parameters]\nDepth\n[detail]\n", "line 4:"},
        Faulty_Case{"ReservedName", "[fields]\nPage\n[detail]\n", "line 2:"},
        Faulty_Case{"BadFieldName", "[fields]\n1st reading\n[detail]\n", "line 2:"},
        Faulty_Case{"NotUtf8", "[detail]\ntext = 0 0 5 5 | | \xB9\xA4\xB3\xCC\n", "not UTF-8"}),
    [](const auto &info) { return std::string(info.param.Name); });

// Keeps the documentation honest: the example a user would copy has to parse.
TEST(Report_Template, ExampleOfTheDocumentationLoads)
{
    QFile file(QStringLiteral(TK360R_SOURCE_DIR "/docs/report-template.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Without this heading the search gives -1, and the check below stops the test before mid() is
    // called with it.
    const qsizetype start = text.indexOf("## Example");
    ASSERT_GE(start, 0);
    QByteArray example;
    // Takes the lines indented by four spaces, Markdown's code block, and drops the indent. This
    // runs to the end of the document, so an indented block in a later section would be joined to
    // the example. Other lines are left out, so a line number in an error counts within the
    // extract, not within the document.
    for (const QByteArray &line : text.mid(start).split('\n'))
        if (line.startsWith("    "))
            example += line.mid(4) + '\n';
    const S_Report_Template layout = Parsed(example);
    EXPECT_EQ(layout.Band(Report_Band_Kind::Detail).Items.size(), 3u);
    EXPECT_TRUE(layout.Band(Report_Band_Kind::Page_Footer).Present);
}

// A template without a version key is read as version 1, exactly as before the summary and the
// charts came: their sections and items are unknown there.
TEST(Report_Template, WithoutVersionKeyIsVersionOneAndLoadsUnchanged)
{
    const S_Report_Template v1 = Parsed(Minimal + "text = 0 0 10 6 | border | {Point_Id}\n");
    EXPECT_EQ(v1.Version, 1);
    EXPECT_FALSE(v1.Band(Report_Band_Kind::Summary).Present);
    ASSERT_EQ(v1.Band(Report_Band_Kind::Detail).Items.size(), 1u);
    EXPECT_EQ(v1.Band(Report_Band_Kind::Detail).Items[0].Type, Report_Item::Kind::Text);

    // The version line stands before the first section. The chart comes before [summary] and so
    // belongs to [detail]; its options may be empty after the bar.
    const S_Report_Template v2 = Parsed("version = 2\n" + Minimal + "chart = 0 0 170 40 |\n[summary]\nheight = 6\n");
    EXPECT_EQ(v2.Version, 2);
    EXPECT_TRUE(v2.Band(Report_Band_Kind::Summary).Present);
    ASSERT_EQ(v2.Band(Report_Band_Kind::Detail).Items.size(), 1u);
    EXPECT_EQ(v2.Band(Report_Band_Kind::Detail).Items[0].Type, Report_Item::Kind::Chart);
    EXPECT_EQ(v2.Band(Report_Band_Kind::Detail).Items[0].Rect, QRectF(0, 0, 170, 40));
}

// Like Faulty_Case, for what version 2 added and for the version key itself.
struct Version_Case {
    const char *Name;
    QByteArray Text;
    const char *Error;
};

void PrintTo(const Version_Case &c, std::ostream *out)
{
    *out << c.Name;
}

class Version_Template : public testing::TestWithParam<Version_Case> {};

// Checks the refusal and its reason only; that a refused text leaves the layout alone is covered
// by Faulty_Template.
TEST_P(Version_Template, NewItemsAreCheckedWithTheirLine)
{
    S_Report_Template layout;
    QString error;
    EXPECT_FALSE(Parse_Report_Template(GetParam().Text, layout, error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().Error))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Version_Template,
    testing::Values(
        Version_Case{"SummaryInVersionOne", Minimal + "[summary]\nheight = 6\n", "line 7: unknown section [summary]"},
        Version_Case{"GroupContinuationInVersionOne", Minimal + "[group_continued]\nheight = 6\n",
                     "line 7: unknown section [group_continued]"},
        Version_Case{"ChartInVersionOne", Minimal + "chart = 0 0 10 10 |\n", "line 7: unknown setting \"chart\""},
        Version_Case{"ChartWithThreeNumbers", "version = 2\n" + Minimal + "chart = 0 0 10\n", "line 8: 4 numbers"},
        Version_Case{"ChartWithContent", "version = 2\n" + Minimal + "chart = 0 0 10 10 | | x\n", "line 8:"},
        Version_Case{"ChartWithUnknownOption", "version = 2\n" + Minimal + "chart = 0 0 10 10 | big\n",
                     "line 8: unknown option \"big\""},
        Version_Case{"ChartOutsideAComponent", "version = 2\n[report_header]\nheight = 20\nchart = 0 0 10 10\n",
                     "line 4: a chart shows one component"},
        Version_Case{"UnknownVersion", "version = 3\n" + Minimal, "line 1: version \"3\""},
        Version_Case{"VersionNotANumber", "version = two\n" + Minimal, "line 1:"},
        Version_Case{"VersionTwice", "version = 2\nversion = 2\n" + Minimal, "line 2: the version is given twice"},
        Version_Case{"VersionInASection", Minimal + "version = 2\n", "line 7: unknown setting"}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(Report_Template, MissingFileIsRefused)
{
    S_Report_Template layout;
    QString error;
    EXPECT_FALSE(Load_Report_Template(QStringLiteral("/nonexistent/Depth_Report.grf"), layout, error));
    // Only that a reason is given is checked, not its wording.
    EXPECT_FALSE(error.isEmpty());
}

TEST(Report_Template, OversizedFileIsRefused)
{
    Scratch_Folder folder;
    // The two megabytes are a single comment line after a valid template, so nothing but the size
    // can be the cause of the refusal.
    const QString path = folder.Write(QStringLiteral("big.grf"), Minimal + QByteArray(2 * 1024 * 1024, '#'));
    S_Report_Template layout;
    QString error;
    EXPECT_FALSE(Load_Report_Template(path, layout, error));
    EXPECT_TRUE(error.contains(QLatin1String("larger"))) << error.toStdString();
}

// A band of tens of thousands of items would make every page take minutes to lay out.
TEST(Report_Template, TemplatesBeyondSaneSizesAreRefusedWithTheirLine)
{
    // One item a line, so a count of items translates directly into a line number.
    const auto items = [](int count) {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "line = 0 0 1 1\n";
        return text;
    };
    const struct {
        const char *Name;
        QByteArray Text;
        QString Error; // empty: loads
    } cases[] = {
        {"a full band", Minimal + items(200), QString()},
        {"one item too many in a band", Minimal + items(201), QStringLiteral("line 207: [detail] holds more than 200 items")},
        {"tens of thousands in a band", Minimal + items(30000), QStringLiteral("line 207: [detail] holds more than 200 items")},
        {"one item too many in all", Minimal + items(200) + "[group_header]\n" + items(200) + "[group_footer]\n" +
                                         items(200) + "[report_header]\n" + items(200) + "[report_footer]\n" +
                                         items(200) + "[page_header]\n" + items(1),
         QStringLiteral("line 1012: the template holds more than 1000 items")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        S_Report_Template layout;
        QString error;
        EXPECT_EQ(Parse_Report_Template(c.Text, layout, error), c.Error.isEmpty());
        // Compared whole, not in part; for the case that loads, the error has to stay empty.
        EXPECT_EQ(error, c.Error);
    }
}

// A template that another user wrote, or could have changed, could print any verdict: it is
// refused unread, and says why.
TEST(Report_Template, TemplateAnotherUserCouldHaveWrittenIsRefused)
{
    Scratch_Folder folder;
    // The modes differ from 0644 in one write bit each: 0664 adds the group's, 0646 that of all
    // others. Files of the system's user are accepted like the user's own.
    const struct {
        const char *Name;
        uid_t Owner;
        mode_t Mode;
        QString Error; // empty: loads
    } cases[] = {
        {"own", geteuid(), 0644, QString()},
        {"own, private", geteuid(), 0600, QString()},
        {"the system's", 0, 0644, QString()},
        {"writable by the group", geteuid(), 0664, QStringLiteral("其他用户可以修改模板文件，不予使用。")},
        {"writable by all", geteuid(), 0646, QStringLiteral("其他用户可以修改模板文件，不予使用。")},
        {"another user's", 46002, 0644, QStringLiteral("模板文件属于其他用户，不予使用。")},
    };
    // The default template's text is used for every case, so owner and mode alone decide whether
    // it loads.
    QByteArray text;
    QFile source(QString::fromStdString(Default_Template_Path()));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    text = source.readAll();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = folder.Write(QStringLiteral("%1.grf").arg(QLatin1String(c.Name)), text);
        // Ownership is changed only where it differs from the user running the test, and the group
        // is kept by passing -1. Without root the change fails, and the case is left out with a
        // note while the others still run; the test then passes without having covered it.
        if (c.Owner != geteuid() && chown(QFile::encodeName(path).constData(), c.Owner, static_cast<gid_t>(-1)) != 0) {
            std::cout << "[  SKIPPED ] " << c.Name << ": giving a file to another user needs root\n";
            continue;
        }
        // Set explicitly after writing, because the mode of a new file depends on the umask of
        // whoever runs the test.
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.Mode), 0);
        S_Report_Template layout;
        QString error;
        bool untrusted = false;
        EXPECT_EQ(Load_Report_Template(path, layout, error, &untrusted), c.Error.isEmpty());
        // The flag has to be set for exactly the refusals over owner or mode, so that a caller can
        // tell them from a template that loads.
        EXPECT_EQ(untrusted, !c.Error.isEmpty());
        if (!c.Error.isEmpty()) {
            EXPECT_EQ(error, c.Error);
        }
    }
}

// Damaged copies of the default template: every one either loads or is refused.
TEST(Report_Template, DamagedDefaultTemplateNeverBreaksTheParser)
{
    QFile file(QString::fromStdString(Default_Template_Path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    // A fixed seed gives the same damaged copies in each run, so a failure can be repeated.
    QRandomGenerator random(7);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        // The upper bound is excluded, so at least the last byte is cut off and the copy can be
        // empty; the loop below then has nothing to change.
        QByteArray damaged = original.left(random.bounded(original.size()));
        // One to three bytes are overwritten with random values, zero and bytes that are not UTF-8
        // among them. Writing to the copy does not touch the original, as QByteArray detaches
        // first.
        for (int flips = random.bounded(1, 4); flips > 0 && !damaged.isEmpty(); --flips)
            damaged[random.bounded(damaged.size())] = static_cast<char>(random.bounded(256));
        S_Report_Template layout;
        QString error;
        if (!Parse_Report_Template(damaged, layout, error)) {
            ++refused;
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // Guards the test itself: if no copy were refused, the damage would not be reaching the
    // parser's checks.
    EXPECT_GT(refused, 0);
}

} // namespace
