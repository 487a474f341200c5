// The extension block after the last component record: its exact bytes, what it carries through
// a save and a load, what a reader that follows the component count sees, and that a block that
// cannot be read is kept byte for byte while its fields stay untouched.
#include "model/Crc32.h"
#include "model/Depth_project.h"
#include "model/Extension_payload.h"
#include "model/Extension_problem_text.h"
#include "model/Little_endian.h"
#include "model/Project_extension.h"
#include "tests/model/Model_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using model_test::Bytes_Of;
using model_test::File_Bytes;
using Json = nlohmann::json;

// CRC-32 bit by bit, as the definition gives it, apart from the program's tables.
uint32_t Plain_Crc32(const std::string &bytes)
{
    // The register starts as all ones and is inverted at the end, so an empty text gives
    // ~0xFFFFFFFF, which is 0. Bits are taken lowest first, which is why the register shifts right
    // and the polynomial is written in its reversed form.
    uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        // Without the cast a byte above 0x7F would be negative where char is signed, and its sign
        // extension would disturb the upper 24 bits of the register as well.
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? crc >> 1 ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// Puts a payload into a well-formed block: 8 bytes of magic, the version at offset 8, the
// payload's length at 12, the payload from 16 on and its checksum in the last 4 bytes. That is 20
// bytes around the payload, and the checksum covers the payload alone. The tests that damage or
// cut a block rely on these offsets.
std::string Framed(const std::string &payload, uint32_t version = 1)
{
    return File_Bytes()
        .Raw(std::string("\x89TKX\r\n\x1A\n", 8))
        .Int32(static_cast<int32_t>(version))
        .Int32(static_cast<int32_t>(payload.size()))
        .Raw(payload)
        .Int32(static_cast<int32_t>(Plain_Crc32(payload)))
        .str();
}

// A file of two components, A1 (the worked record) and B with no readings.
std::string Two_Records()
{
    // The figures stored for A1 agree with its readings: largest 109, smallest 94, mean 506 / 5 =
    // 101 in whole numbers, and 3 passes (95, 108 and 100) within +8 and -5 of 100. B stores 10
    // and 5 although it has no readings, so the tests comparing whole files also need such figures
    // to survive a load and a save.
    return File_Bytes()
        .Project_Texts({"P"})
        .Int32(2)
        .Record("A1", "2011-5-6", 100, {109, 94, 8, -5, 101, 3}, {95, 108, 94, 109, 100})
        .Record("B", "2013-4-9", 40, {10, 5, 8, -5, 0, 0}, {})
        .str();
}

// The project member of a block in which no project field was set, in the exact order and spelling
// of the writer, because it is compared byte for byte. Every field is written, also the empty
// ones; only the instrument model has a text by default.
const std::string Default_Project_Member =
    R"("project":{"testing_organisation":"","tester":"","reviewer":"","approver":"","instrument_model":"TK360-R",)"
    R"("instrument_serial":"","calibration_certificate":"","calibration_valid_until":""})";

// Returns the file's raw bytes, so a test can compare them without going through the program's own
// loader. A failed save is recorded but does not stop the calling test.
std::string Save_To_Bytes(const Depth_Project &project)
{
    const std::string path = model_test::Fresh_Folder("saved") + "/project.prj";
    EXPECT_TRUE(project.Save_To_File(path));
    return model_test::Read_File(path);
}

// Loads through a real file. Components are appended to those the project already has, so tests
// that want the file alone pass a new project. A failed ASSERT_TRUE leaves only this function, and
// the caller carries on.
void Load_Bytes(Depth_Project &project, const std::string &bytes)
{
    const std::string path = model_test::Fresh_Folder("loaded") + "/loaded.prj";
    model_test::Write_File(path, bytes);
    ASSERT_TRUE(project.Load_From_File(path));
}

// What a reader that knows only the instrument's format finds: it follows the count and stops.
struct Plain_Component {
    std::string Name, Date;
    std::vector<int32_t> Numbers; // the eight numbers, then the readings
    // Lets a test compare whole components, or lists of them, in one expectation.
    friend bool operator==(const Plain_Component &, const Plain_Component &) = default;
};

struct Plain_File {
    std::vector<std::string> Texts;
    std::vector<Plain_Component> Components;
    // In a file with an extension block this is the offset at which the block starts.
    std::size_t End = 0; // of the last record
};

// Walks the records without using any of the program's loading code, so a mistake shared by the
// program's writer and reader still shows. It trusts the counts and lengths it finds and is meant
// for files of a known good form.
Plain_File Read_Plainly(const std::string &bytes)
{
    Plain_File file;
    std::size_t at = 0;
    const auto int32 = [&] {
        EXPECT_LE(at + 4, bytes.size());
        uint32_t value = 0;
        // Numbers are stored lowest byte first, so they are put together from the highest byte
        // down: 5, 1, 0, 0 gives 1 * 256 + 5 = 261. A file that ends too early makes at() throw,
        // which fails the test instead of reading past the end.
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
        at += 4;
        return static_cast<int32_t>(value);
    };
    // A text is its length in bytes followed by that many bytes, with no terminator. Both lambdas
    // move the same position, so the order of the calls below is the order of the fields in the
    // file.
    const auto text = [&] {
        const auto length = static_cast<std::size_t>(int32());
        std::string taken = bytes.substr(at, length);
        at += length;
        return taken;
    };
    for (int i = 0; i < 12; ++i)
        file.Texts.push_back(text());
    const int32_t count = int32();
    for (int32_t c = 0; c < count; ++c) {
        Plain_Component component;
        component.Name = text();
        component.Date = text();
        for (int i = 0; i < 8; ++i)
            component.Numbers.push_back(int32());
        // The last of the eight numbers says how many readings follow. For A1 it is 5, so Numbers
        // ends up with 13 entries.
        const int32_t readings = component.Numbers.back();
        for (int32_t i = 0; i < readings; ++i)
            component.Numbers.push_back(int32());
        file.Components.push_back(component);
    }
    file.End = at;
    return file;
}

// Appends three components behind those already there, so a project loaded with two ends up with
// five. The texts mix scripts, symbols, quotes, backslashes and control characters, each of which
// has to survive the way through JSON and back.
void Fill_Every_Field(Depth_Project &project)
{
    project.Add_Element()->Location = "3号楼 5层 B-C/2-3轴";
    Depth_Element &second = *project.Add_Element();
    second.Location = "北区 ₂ 검사 😀"; // none of these in code page 936
    // The zero byte is added as a string of its own, because a literal converted to std::string
    // would end at it.
    second.Remark = "第一行\n第二行\t\"引号\" \\ 斜杠\r\n" + std::string(1, '\0') + "\x01 末行 🧱";
    // An entry without fields between or after filled ones still has to keep its place, or the
    // texts would shift to another component.
    project.Add_Element(); // no fields of its own
    project.Details.Testing_Organisation = "某某检测有限公司 Ⅱ";
    project.Details.Tester = "张三";
    project.Details.Reviewer = "李四";
    project.Details.Approver = "王五 🖊";
    project.Details.Instrument_Model = "TK360-R Ⅱ";
    project.Details.Instrument_Serial = "SN-0042";
    project.Details.Calibration_Certificate = "JD-2026-117";
    project.Details.Calibration_Valid_Until = Civil_Date{2027, 3, 31};
}

void Expect_Same_Fields(const Depth_Project &a, const Depth_Project &b)
{
    EXPECT_EQ(a.Details, b.Details);
    // Stops here when the numbers differ, since the loop indexes both projects by the count of the
    // first. Only what the block carries is compared, not names or readings.
    ASSERT_EQ(a.Element_Count(), b.Element_Count());
    for (unsigned i = 0; i < a.Element_Count(); ++i) {
        EXPECT_EQ(a.Elements[i]->Location, b.Elements[i]->Location) << i;
        EXPECT_EQ(a.Elements[i]->Remark, b.Elements[i]->Remark) << i;
        EXPECT_EQ(a.Elements[i]->Unknown_Fields, b.Elements[i]->Unknown_Fields) << i;
    }
    EXPECT_EQ(a.Extension.Unknown_Keys, b.Extension.Unknown_Keys);
    EXPECT_EQ(a.Extension.Unknown_Project_Keys, b.Extension.Unknown_Project_Keys);
}

// Nothing of a block filled in: the construction values.
void Expect_No_Fields(const Depth_Project &project)
{
    EXPECT_EQ(project.Details, Inspection_Details());
    EXPECT_EQ(project.Rule, Default_Rule());
    EXPECT_TRUE(project.Extension.Unknown_Keys.empty());
    EXPECT_TRUE(project.Extension.Unknown_Project_Keys.empty());
    for (const auto &element : project.Elements) {
        EXPECT_TRUE(element->Location.empty());
        EXPECT_TRUE(element->Remark.empty());
        EXPECT_TRUE(element->Unknown_Fields.empty());
        EXPECT_FALSE(element->Second_Sample);
    }
}

// Components enough for a file whose block is read while its records are, each with its readings.
constexpr unsigned Records_Read_Beside = 1500; // about 660 kB of records

void Add_Full_Components(Depth_Project &project)
{
    for (unsigned i = 0; i < Records_Read_Beside; ++i) {
        Depth_Element &element = *project.Add_Element();
        element.Points_Num = Max_Points;
        element.Compute_Statistics();
    }
}

// The component records of a file, and the bytes after them.
std::pair<std::string, std::string> Records_And_Rest(const std::string &file)
{
    const std::size_t end = Read_Plainly(file).End;
    return {file.substr(0, end), file.substr(end)};
}

TEST(Model_Extension_Block, Crc32_Gives_The_Standard_Check_Values)
{
    EXPECT_EQ(Crc32(""), 0u);
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    std::string bytes;
    // A fixed formula gives varied but repeatable bytes, some above 0x7F: i = 1 gives 131.
    for (int i = 0; i < 1000; ++i)
        bytes += static_cast<char>(i * 131 + i / 7);
    for (std::size_t length : {1, 7, 8, 9, 15, 16, 17, 1000}) // around the eight bytes taken at once
        EXPECT_EQ(Crc32(bytes.substr(0, length)), Plain_Crc32(bytes.substr(0, length))) << length;
}

// Long texts are folded sixteen bytes at a time, four blocks at once: every length about those
// steps, from every place in memory, and a large payload's worth.
TEST(Model_Extension_Block, Crc32_Of_Long_Texts_Follows_The_Definition)
{
    std::string bytes(3 << 20, '\0');
    uint32_t state = 12345;
    for (char &byte : bytes)
        byte = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (std::size_t length = 48; length <= 200; ++length) {
            const std::string text = bytes.substr(offset, length);
            ASSERT_EQ(Crc32(std::string_view(bytes).substr(offset, length)), Plain_Crc32(text))
                << "offset " << offset << ", length " << length;
        }
    EXPECT_EQ(Crc32(bytes), Plain_Crc32(bytes));
    EXPECT_EQ(Crc32(std::string(100000, '\0')), Plain_Crc32(std::string(100000, '\0')));
}

TEST(Model_Extension_Block, Block_Follows_The_Last_Record_Byte_For_Byte)
{
    Depth_Project project;
    Load_Bytes(project, Two_Records());
    project.Get_Element(0)->Location = "A";
    // The second component has no fields but still gets an empty entry, because entries belong to
    // components by position. One location is enough to make the writer put out the whole project
    // member as well.
    const std::string payload = R"({"components":[{"location":"A"},{}],)" + Default_Project_Member + "}";
    // The header is spelled out byte by byte, independently of Framed, so an error in that helper
    // cannot hide one in the writer. The last four bytes are version 1, lowest byte first.
    const std::vector<unsigned char> head = {0x89, 'T', 'K', 'X', 0x0D, 0x0A, 0x1A, 0x0A, 1, 0, 0, 0};
    std::string expected = Two_Records() + std::string(head.begin(), head.end());
    expected += File_Bytes().Int32(static_cast<int32_t>(payload.size())).Raw(payload).Int32(static_cast<int32_t>(Plain_Crc32(payload))).str();
    EXPECT_EQ(Save_To_Bytes(project), expected);
}

// Each of these leaves nothing for the block: the file is the instrument's format alone.
struct Without_Block_Case {
    const char *Label;
    std::function<void(Depth_Project &)> Change;
};

// GoogleTest finds this overload by the parameter's type and prints the label for a failing case
// instead of the object's bytes. The other case types below have one for the same reason.
void PrintTo(const Without_Block_Case &c, std::ostream *out)
{
    *out << c.Label;
}

class Model_Without_Block : public testing::TestWithParam<Without_Block_Case> {};

// The project is loaded rather than built, so the expected bytes are the ones it came from.
// Whatever the change does, it must end in a state where every field has its default value.
TEST_P(Model_Without_Block, Project_Saves_As_The_Instrument_Format_Alone)
{
    Depth_Project project;
    Load_Bytes(project, Two_Records());
    GetParam().Change(project);
    EXPECT_EQ(Bytes_Of(Save_To_Bytes(project)), Bytes_Of(Two_Records()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Without_Block,
    testing::Values(
        Without_Block_Case{"nothing_changed", [](Depth_Project &) {}},
        Without_Block_Case{"fields_set_and_emptied_again",
                           [](Depth_Project &p) {
                               // The fields are really set before they are emptied. A writer that
                               // remembered that a field had been touched, instead of looking at
                               // what it holds now, would write a block here.
                               p.Get_Element(1)->Remark = "x";
                               p.Details.Tester = "x";
                               p.Get_Element(1)->Remark.clear();
                               p.Details.Tester.clear();
                           }},
        Without_Block_Case{"instrument_model_set_to_its_default",
                           [](Depth_Project &p) { p.Details.Instrument_Model = "TK360-R"; }},
        Without_Block_Case{"component_with_a_location_removed", [](Depth_Project &p) {
                               // The added component has index 2, after the two loaded ones. Its
                               // location must leave together with it.
                               p.Add_Element()->Location = "x";
                               p.Remove_Element(2);
                           }},
        Without_Block_Case{"rule_chosen_and_set_back",
                           [](Depth_Project &p) {
                               // The rule is judged by its value at the time of saving: one set
                               // back to the default counts as not stored.
                               p.Rule = *Find_Rule("GB 50204-2015 楼板厚度");
                               p.Rule = Default_Rule();
                           }},
        Without_Block_Case{"second_sample_marked_and_unmarked", [](Depth_Project &p) {
                               p.Get_Element(0)->Second_Sample = true;
                               p.Get_Element(0)->Second_Sample = false;
                           }}));

// The chosen acceptance rule, a rule's own numbers and the components of the second sample.
TEST(Model_Extension_Block, Rule_And_Second_Sample_Read_Back_Equal)
{
    // The rule found is copied, so the changes below apply to this copy and leave the one
    // Find_Rule points to as it was.
    Acceptance_Rule custom = *Find_Rule("自定义");
    custom.Positive_Limit = 7;
    custom.Negative_Limit = -4;
    custom.What = Acceptance_Rule::Readings;
    custom.Pass_Percent = 95;
    custom.Second_Sample_Percent = 85;
    custom.Cap_Tenths = 20;
    // One rule is taken with its numbers as found, the other carries numbers of its own. Comparing
    // whole rules after the load shows any number that was not stored.
    for (const Acceptance_Rule &rule : {*Find_Rule("GB 50204-2015 板钢筋保护层"), custom}) {
        Depth_Project saved;
        Load_Bytes(saved, Two_Records());
        saved.Rule = rule;
        saved.Get_Element(1)->Second_Sample = true;
        // A new project is used for reading back, so nothing can be left over from the one that
        // was saved.
        Depth_Project loaded;
        Load_Bytes(loaded, Save_To_Bytes(saved));
        ASSERT_EQ(loaded.Extension.Problem.What, Extension_Problem::None) << loaded.Extension.Problem.Detail;
        EXPECT_EQ(loaded.Rule, rule) << rule.Name;
        EXPECT_FALSE(loaded.Get_Element(0)->Second_Sample);
        EXPECT_TRUE(loaded.Get_Element(1)->Second_Sample);
    }
    // A file without a block opens with the rule of a project that stores none.
    Depth_Project plain;
    // Given another rule first, so the default found after the load must have been set by the load
    // and not merely left from construction.
    plain.Rule = custom;
    Load_Bytes(plain, Two_Records());
    EXPECT_EQ(plain.Rule, Default_Rule());
}

TEST(Model_Extension_Block, Every_Field_Reads_Back_Equal_Also_Texts_Code_Page_936_Cannot_Store)
{
    Depth_Project saved;
    Fill_Every_Field(saved);
    Depth_Project loaded;
    Load_Bytes(loaded, Save_To_Bytes(saved));
    Expect_Same_Fields(saved, loaded);
    EXPECT_EQ(loaded.Extension.Problem.What, Extension_Problem::None);
    EXPECT_FALSE(loaded.Extension.Read_Only());
    // An empty instrument model is something of its own, not the default.
    saved.Details = Inspection_Details();
    // All other details were reset just before, so this one empty text is the only reason left for
    // the project fields to be written. Were it taken for the default, the model would read back
    // as TK360-R.
    saved.Details.Instrument_Model.clear();
    Depth_Project emptied;
    Load_Bytes(emptied, Save_To_Bytes(saved));
    EXPECT_EQ(emptied.Details.Instrument_Model, "");
}

TEST(Model_Extension_Block, Reader_Following_The_Count_Finds_The_Same_Components)
{
    Depth_Project project;
    Load_Bytes(project, Two_Records());
    Fill_Every_Field(project);
    const std::string with_block = Save_To_Bytes(project);
    // Reads the file as a program would that has never heard of the block. Two loaded components
    // and the three from Fill_Every_Field make five.
    const Plain_File plain = Read_Plainly(with_block);
    const Plain_File without = Read_Plainly(Two_Records());
    EXPECT_EQ(plain.Texts, without.Texts);
    ASSERT_EQ(plain.Components.size(), 5u);
    EXPECT_EQ(plain.Components[0], without.Components[0]);
    EXPECT_EQ(plain.Components[1], without.Components[1]);
    EXPECT_EQ(plain.Components[2].Name, project.Get_Element(2)->Name.str());
    // The block takes the rest of the file, as its header says.
    const std::string rest = with_block.substr(plain.End);
    ASSERT_GE(rest.size(), 20u);
    EXPECT_EQ(rest.substr(0, 8), std::string("\x89TKX\r\n\x1A\n", 8));
    const std::string length_bytes = rest.substr(12, 4);
    // The length lies 12 bytes into the block, lowest byte first. Each byte goes through unsigned
    // char so that none is sign-extended, and the highest is widened to uint32_t before the shift
    // by 24, which could otherwise reach the sign bit of an int.
    const uint32_t length = static_cast<unsigned char>(length_bytes[0]) | static_cast<unsigned char>(length_bytes[1]) << 8 |
                            static_cast<unsigned char>(length_bytes[2]) << 16 | static_cast<uint32_t>(static_cast<unsigned char>(length_bytes[3])) << 24;
    // The 20 bytes are magic 8, version 4, length 4 and checksum 4. An exact match means nothing
    // follows the block.
    EXPECT_EQ(rest.size(), 20u + length);
    EXPECT_TRUE(Json::accept(rest.substr(16, length)));
}

TEST(Model_Extension_Block, Members_This_Program_Does_Not_Know_Are_Written_Back)
{
    // Unknown members appear at each level: the top, a component's entry and the project. They
    // include a null, nested arrays and an integer too large for 32 bits, and known members stand
    // between them, so both kinds must be told apart within one object.
    const std::string payload =
        R"({"rule":{"name":"GB 50204-2015","limits":[10,-5],"rate":0.8},"components":[)"
        R"({"location":"L1","photo":{"file":"a.jpg","size":1234567890123}},{"second_sample":true}],)"
        R"("project":{"tester":"张三","weather":null,"instrument_model":"X"},"z":[[[]]]})";
    Depth_Project project;
    Load_Bytes(project, Two_Records() + Framed(payload));
    ASSERT_EQ(project.Extension.Problem.What, Extension_Problem::None) << project.Extension.Problem.Detail;
    EXPECT_EQ(project.Get_Element(0)->Location, "L1");
    EXPECT_EQ(project.Details.Tester, "张三");
    EXPECT_EQ(project.Details.Instrument_Model, "X");
    EXPECT_EQ(project.Details.Approver, "");

    const std::string saved = Save_To_Bytes(project);
    // The payload starts 16 bytes after the records and ends 4 bytes before the end of the file,
    // so its length is the rest less 20.
    const std::string saved_payload = saved.substr(Two_Records().size() + 16, saved.size() - Two_Records().size() - 20);
    // Compared as parsed JSON, where the order of the members does not matter. The writer puts out
    // every known project field, so those missing from the original payload are added as empty
    // texts; tester and instrument_model were given and keep their values.
    Json expected = Json::parse(payload);
    for (const auto &member : {"testing_organisation", "reviewer", "approver", "instrument_serial",
                               "calibration_certificate", "calibration_valid_until"})
        expected["project"][member] = "";
    EXPECT_EQ(Json::parse(saved_payload), expected);
}

TEST(Model_Extension_Block, Appended_Components_Take_Their_Fields_From_The_File)
{
    Depth_Project saved;
    Load_Bytes(saved, Two_Records());
    saved.Get_Element(1)->Remark = "from the file";
    saved.Details.Tester = "file";
    const std::string file = Save_To_Bytes(saved);

    // The project holds one component before the load, so the file's two become 1 and 2. The
    // block's entries must be counted from the first component loaded: counted from 0, the remark
    // would land on component 1.
    Depth_Project project;
    project.Add_Element()->Location = "already here";
    // The project's details are not merged: the file's replace them as a whole, and its empty
    // approver removes this one.
    project.Details.Approver = "replaced";
    Load_Bytes(project, file);
    ASSERT_EQ(project.Element_Count(), 3u);
    EXPECT_EQ(project.Get_Element(0)->Location, "already here");
    EXPECT_EQ(project.Get_Element(1)->Remark, "");
    EXPECT_EQ(project.Get_Element(2)->Remark, "from the file");
    EXPECT_EQ(project.Details.Tester, "file");
    EXPECT_EQ(project.Details.Approver, "");
}

TEST(Model_Extension_Block, Large_Block_Reads_Whole_Across_The_Pieces_The_File_Is_Read_In)
{
    Depth_Project saved;
    // 1999 letters and one character of three bytes make 2000 characters in 2002 bytes, right at
    // the limit for a remark. 1500 of them give a payload of about 3 MB.
    const std::string remark = std::string(1999, 'x') + "末"; // 2,000 characters
    for (int i = 0; i < 1500; ++i) {
        Depth_Element &element = *saved.Add_Element();
        element.Remark = remark;
        element.Location = std::to_string(i);
    }
    Depth_Project loaded;
    Load_Bytes(loaded, Save_To_Bytes(saved));
    EXPECT_EQ(loaded.Extension.Problem.What, Extension_Problem::None);
    Expect_Same_Fields(saved, loaded);
}

// What the writer does with texts a reader would refuse: they are made readable.
TEST(Model_Extension_Block, Writer_Keeps_The_Block_Readable_Whatever_The_Fields_Hold)
{
    Depth_Project saved;
    Depth_Element &element = *saved.Add_Element();
    // The invalid byte becomes one replacement character, then the text is cut at 200 characters:
    // 190 + 1 + 9, so 9 of the 20 letters b remain. The limit counts characters, as the
    // replacement takes three bytes.
    element.Location = std::string(190, 'a') + "\xFF" + std::string(20, 'b'); // not UTF-8, too long
    element.Remark = std::string(2001, '\n');
    // February 30 is no calendar date. A reader refuses the whole block over such a text, so the
    // writer has to drop the date to keep the other fields readable.
    saved.Details.Calibration_Valid_Until = Civil_Date{2027, 2, 30};
    Depth_Project loaded;
    Load_Bytes(loaded, Save_To_Bytes(saved));
    ASSERT_EQ(loaded.Extension.Problem.What, Extension_Problem::None) << loaded.Extension.Problem.Detail;
    EXPECT_EQ(loaded.Get_Element(0)->Location, std::string(190, 'a') + "\xEF\xBF\xBD" + std::string(9, 'b'));
    EXPECT_EQ(loaded.Get_Element(0)->Remark, std::string(2000, '\n'));
    EXPECT_FALSE(loaded.Details.Calibration_Valid_Until.has_value());
}

TEST(Model_Extension_Block, Payload_Larger_Than_A_Reader_Takes_Fails_The_Save)
{
    Depth_Project project;
    // The filler alone is as long as the largest payload, so with the JSON around it the payload
    // is certain to exceed the limit.
    project.Add_Element()->Unknown_Fields = R"({"x":")" + std::string(Largest_Extension_Payload, 'a') + R"("})";
    const std::string path = model_test::Fresh_Folder() + "/large.prj";
    // The file exists beforehand, because a save that fails must leave the earlier contents in
    // place and not an empty or half-written file.
    model_test::Write_File(path, "old");
    EXPECT_FALSE(project.Save_To_File(path));
    EXPECT_EQ(model_test::Read_File(path), "old");
}

// Blocks that cannot be read, made from a good one. The components open as usual, nothing of the
// block is filled in, and a save writes the block back as it was.
struct Unreadable_Case {
    const char *Label;
    std::function<std::string(const std::string &block)> Damage;
    Extension_Problem::Kind Problem;
};

void PrintTo(const Unreadable_Case &c, std::ostream *out)
{
    *out << c.Label;
}

// Overwrites four bytes, lowest byte first, in a copy of the block; the cases use offset 8 for the
// version and 12 for the length. The block must reach at least to at + 4.
std::string Put_Uint32(std::string block, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
    return block;
}

// Inverts one bit, so the byte is certain to differ whatever it was, which writing a fixed value
// could not promise.
std::string Flip(std::string block, std::size_t at)
{
    block[at] = static_cast<char>(block[at] ^ 0x20);
    return block;
}

class Model_Unreadable_Block : public testing::TestWithParam<Unreadable_Case> {};

TEST_P(Model_Unreadable_Block, Components_Open_And_The_Block_Is_Saved_Back_Unchanged)
{
    // The payload sets a location, a remark and a tester, so a reader that filled in fields before
    // finding the damage would be caught by Expect_No_Fields.
    const std::string good = Framed(R"({"components":[{"location":"L"},{"remark":"R"}],"project":{"tester":"T"}})");
    const std::string file = Two_Records() + GetParam().Damage(good);
    Depth_Project project;
    Load_Bytes(project, file);
    Depth_Project plain;
    Load_Bytes(plain, Two_Records());
    ASSERT_EQ(project.Element_Count(), 2u);
    EXPECT_EQ(Read_Plainly(Save_To_Bytes(project)).Components, Read_Plainly(Two_Records()).Components);
    Expect_No_Fields(project);
    EXPECT_EQ(project.Extension.Problem.What, GetParam().Problem);
    // Read-only, because edits to these fields would have nowhere to go: the save writes the kept
    // block and not the fields.
    EXPECT_TRUE(project.Extension.Read_Only());
    EXPECT_FALSE(Extension_Problem_Text(project.Extension.Problem).empty());
    // The kept bytes are compared with the damaged file, not with the good one: a block cut short
    // is written back just as short, and a wrong checksum stays wrong.
    EXPECT_EQ(Bytes_Of(Save_To_Bytes(project)), Bytes_Of(file));
}

// The same blocks after records enough for the block to be read while they are.
TEST_P(Model_Unreadable_Block, Large_File_Keeps_The_Block_Whole_Too)
{
    Depth_Project saved;
    Add_Full_Components(saved);
    saved.Elements[0]->Location = "L";
    saved.Elements[1]->Remark = "R";
    saved.Details.Tester = "T";
    const auto [records, block] = Records_And_Rest(Save_To_Bytes(saved));
    const std::string file = records + GetParam().Damage(block);
    Depth_Project project;
    Load_Bytes(project, file);
    ASSERT_EQ(project.Element_Count(), Records_Read_Beside);
    Expect_No_Fields(project);
    EXPECT_EQ(project.Extension.Problem.What, GetParam().Problem);
    EXPECT_TRUE(project.Extension.Read_Only());
    EXPECT_TRUE(Save_To_Bytes(project) == file);
}

// Offset 30 lies in the payload, which starts at 16. A cut at 14 ends inside the length and one at
// 40 leaves 24 bytes of payload. The version has to be judged before the length, since another
// version may have another layout: that case keeps 12 bytes and continues with free text. The
// length has to be held against the limit before the bytes present, or these two lengths would be
// reported as cut short.
INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Unreadable_Block,
    testing::Values(
        Unreadable_Case{"payload_byte_changed", [](const std::string &b) { return Flip(b, 30); },
                        Extension_Problem::Checksum_Fails},
        Unreadable_Case{"checksum_changed", [](const std::string &b) { return Flip(b, b.size() - 1); },
                        Extension_Problem::Checksum_Fails},
        Unreadable_Case{"cut_after_the_magic", [](const std::string &b) { return b.substr(0, 8); },
                        Extension_Problem::Cut_Short},
        Unreadable_Case{"cut_in_the_header", [](const std::string &b) { return b.substr(0, 14); },
                        Extension_Problem::Cut_Short},
        Unreadable_Case{"cut_in_the_payload", [](const std::string &b) { return b.substr(0, 40); },
                        Extension_Problem::Cut_Short},
        Unreadable_Case{"checksum_cut", [](const std::string &b) { return b.substr(0, b.size() - 1); },
                        Extension_Problem::Cut_Short},
        Unreadable_Case{"newer_version", [](const std::string &b) { return Put_Uint32(b, 8, 2); },
                        Extension_Problem::Newer_Version},
        Unreadable_Case{"newer_version_of_another_layout",
                        [](const std::string &b) { return Put_Uint32(b.substr(0, 12), 8, 7) + "anything"; },
                        Extension_Problem::Newer_Version},
        Unreadable_Case{"version_zero", [](const std::string &b) { return Put_Uint32(b, 8, 0); },
                        Extension_Problem::Bad_Content},
        Unreadable_Case{"length_beyond_the_limit",
                        [](const std::string &b) { return Put_Uint32(b, 12, Largest_Extension_Payload + 1); },
                        Extension_Problem::Too_Large},
        Unreadable_Case{"length_of_four_gigabytes", [](const std::string &b) { return Put_Uint32(b, 12, 0xFFFFFFFF); },
                        Extension_Problem::Too_Large},
        Unreadable_Case{"payload_refused",
                        [](const std::string &) { return Framed(R"({"components":[{"location":5},{}]})"); },
                        Extension_Problem::Bad_Content}));

// Payloads with a correct checksum that are refused whole: nothing is filled in, not even what
// came before the fault.
struct Refused_Case {
    const char *Label;
    std::string Payload;
};

void PrintTo(const Refused_Case &c, std::ostream *out)
{
    *out << c.Label;
}

// The outer object is the first level, so depth - 1 brackets follow: depth 3 gives [[]] inside the
// object. The depth must be at least 2, as 1 would leave "deep" without a value. The tester comes
// first, so a refusal must also undo or hold back what was already read.
std::string Nested(int depth)
{
    return R"({"components":[{},{}],"project":{"tester":"T"},"deep":)" + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
}

// Repeats a character that may take several bytes, or an escape that stands for one. 2001 times
// the two-byte escape for a line end is 4002 bytes of JSON but 2001 characters once read.
std::string Characters(std::size_t count, const std::string &character)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += character;
    return text;
}

class Model_Refused_Payload : public testing::TestWithParam<Refused_Case> {};

TEST_P(Model_Refused_Payload, Fills_In_Nothing_And_Is_Saved_Back_Unchanged)
{
    const std::string file = Two_Records() + Framed(GetParam().Payload);
    Depth_Project project;
    Load_Bytes(project, file);
    EXPECT_EQ(project.Extension.Problem.What, Extension_Problem::Bad_Content);
    // Bad content must always come with a detail, since the kind of problem alone does not say
    // which member is at fault.
    EXPECT_FALSE(project.Extension.Problem.Detail.empty());
    Expect_No_Fields(project);
    EXPECT_EQ(Bytes_Of(Save_To_Bytes(project)), Bytes_Of(file));
}

// Most cases put a valid tester next to the fault, so filling in the good part would show. Lengths
// are counted in characters: 201 emoji are refused although the text limit is passed by just one.
// The number of entries must equal the two records, 2027 has no February 29, and 1e400 is beyond
// what a double can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Refused_Payload,
    testing::Values(
        Refused_Case{"not_json", R"({"project":{"tester":"T"},)"},
        Refused_Case{"empty", ""},
        Refused_Case{"an_array", "[]"},
        Refused_Case{"text_after_the_object", R"({"project":{"tester":"T"}} x)"},
        Refused_Case{"second_object", R"({"project":{"tester":"T"}}{})"},
        Refused_Case{"location_a_number", R"({"project":{"tester":"T"},"components":[{"location":5},{}]})"},
        Refused_Case{"remark_null", R"({"project":{"tester":"T"},"components":[{},{"remark":null}]})"},
        Refused_Case{"tester_a_list", R"({"project":{"tester":["T"]}})"},
        Refused_Case{"project_a_text", R"({"project":"T"})"},
        Refused_Case{"components_an_object", R"({"project":{"tester":"T"},"components":{}})"},
        Refused_Case{"entry_a_text", R"({"project":{"tester":"T"},"components":["a",{}]})"},
        Refused_Case{"fewer_entries", R"({"project":{"tester":"T"},"components":[{"location":"L"}]})"},
        Refused_Case{"more_entries", R"({"project":{"tester":"T"},"components":[{},{},{"location":"L"}]})"},
        Refused_Case{"location_of_201_characters",
                     R"({"project":{"tester":"T"},"components":[{"location":")" + Characters(201, "轴") + R"("},{}]})"},
        Refused_Case{"remark_of_2001_characters",
                     R"({"project":{"tester":"T"},"components":[{},{"remark":")" + Characters(2001, "\\n") + R"("}]})"},
        Refused_Case{"tester_of_201_characters", R"({"project":{"tester":")" + Characters(201, "😀") + R"("}})"},
        Refused_Case{"date_no_calendar_date", R"({"project":{"tester":"T","calibration_valid_until":"2027-02-29"}})"},
        Refused_Case{"date_in_another_form", R"({"project":{"tester":"T","calibration_valid_until":"2027-3-31"}})"},
        Refused_Case{"nested_too_deep", Nested(Largest_Payload_Depth + 1)},
        Refused_Case{"not_utf8", "{\"project\":{\"tester\":\"\xD5\xC5\xC8\xFD\"}}"}, // 张三 in code page 936
        Refused_Case{"surrogate_encoded_in_utf8", "{\"project\":{\"tester\":\"\xED\xA0\x80\"}}"},
        Refused_Case{"half_a_surrogate_pair", R"({"project":{"tester":"\ud83d"}})"},
        Refused_Case{"control_character_unescaped", "{\"project\":{\"tester\":\"a\tb\"}}"},
        Refused_Case{"number_too_large", R"({"project":{"tester":"T"},"x":1e400})"},
        Refused_Case{"number_with_leading_zero", R"({"project":{"tester":"T"},"x":01})"},
        Refused_Case{"bad_escape", R"({"project":{"tester":"\x41"}})"},
        Refused_Case{"rule_of_unknown_name", R"({"project":{"tester":"T","acceptance_rule":{"name":"GB 50204-2002"}}})"},
        Refused_Case{"rule_a_text", R"({"project":{"tester":"T","acceptance_rule":"自定义"}})"},
        Refused_Case{"own_rule_without_its_numbers", R"({"project":{"tester":"T","acceptance_rule":{"name":"自定义"}}})"},
        Refused_Case{"second_sample_a_text", R"({"project":{"tester":"T"},"components":[{"second_sample":"yes"},{}]})"}));

// Payloads at the edge of what is taken, and JSON's other spellings of the same texts.
struct Taken_Case {
    const char *Label;
    std::string Payload;
    std::string Location; // of the first component
};

void PrintTo(const Taken_Case &c, std::ostream *out)
{
    *out << c.Label;
}

class Model_Taken_Payload : public testing::TestWithParam<Taken_Case> {};

TEST_P(Model_Taken_Payload, Is_Read_And_Written_Back_Equal)
{
    Depth_Project project;
    Load_Bytes(project, Two_Records() + Framed(GetParam().Payload));
    ASSERT_EQ(project.Extension.Problem.What, Extension_Problem::None) << project.Extension.Problem.Detail;
    EXPECT_EQ(project.Get_Element(0)->Location, GetParam().Location);
    // The first load shows that the payload is taken, the second that the writer's own form of it
    // means the same. The bytes are not compared, as escapes and white space may be written
    // differently.
    Depth_Project again;
    Load_Bytes(again, Save_To_Bytes(project));
    Expect_Same_Fields(project, again);
}

// These are the neighbours of the refused cases: 200 emoji, 800 bytes in UTF-8, are still one full
// location, and 1000 pairs of a character and a line end make a remark of 2000. Leaving out the
// components member is allowed although a wrong number of entries is not. Of two members with the
// same name the later one counts, and 2028 does have a February 29.
INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Taken_Payload,
    testing::Values(
        Taken_Case{"location_of_200_characters_beyond_the_basic_plane",
                   R"({"components":[{"location":")" + Characters(200, "😀") + R"("},{}]})", Characters(200, "😀")},
        Taken_Case{"remark_of_2000_characters",
                   R"({"components":[{},{"remark":")" + Characters(1000, "行\\n") + R"("}]})", ""},
        Taken_Case{"nested_to_the_limit", Nested(Largest_Payload_Depth), ""},
        Taken_Case{"escapes", R"({"components":[{"location":"\u00e9\ud83d\ude00\/\"\\\b\f\n\r\t\u0000"},{}]})",
                   std::string("é😀/\"\\\b\f\n\r\t") + std::string(1, '\0')},
        Taken_Case{"white_space_everywhere", " {\n\t\"components\" : [ { \"location\" : \"L\" } , { } ] \r\n} ", "L"},
        Taken_Case{"components_left_out", R"({"project":{"tester":"T"}})", ""},
        Taken_Case{"later_member_of_a_name_counts",
                   R"({"components":[{"location":"first"},{}],"components":[{"location":"second"},{}]})", "second"},
        Taken_Case{"date", R"({"components":[{},{}],"project":{"calibration_valid_until":"2028-02-29"}})", ""}));

// Large payloads, which are checked and read on several threads: each thread starts at a place
// that only looks like the boundary between two component entries, so the texts and members
// below put that look where no boundary is.
constexpr std::size_t Large_Count = 20000; // a payload of a few megabytes

// Numbers the entries from 1, as the problem texts do, and puts a comma before each but the first.
// Before and after are inserted as they are, so before has to end with its own comma and after has
// to start with one.
std::string Entries_Payload(const std::function<std::string(std::size_t number)> &entry, std::size_t count = Large_Count,
                            const std::string &before = "", const std::string &after = "")
{
    std::string payload = "{" + before + R"("components":[)";
    for (std::size_t number = 1; number <= count; ++number)
        payload += (number > 1 ? "," : "") + entry(number);
    return payload + "]" + after + "}";
}

struct Large_Taken_Case {
    const char *Label;
    std::function<std::string(std::size_t number)> Entry;
    std::string Before, After; // members around "components"
    // What the component of that number holds.
    std::function<std::string(std::size_t number)> Location, Remark, Unknown_Fields;
};

void PrintTo(const Large_Taken_Case &c, std::ostream *out)
{
    *out << c.Label;
}

// Gives the project as many empty components as the payload has entries, because any other number
// is refused. It spares these tests writing and loading a file of 20000 records.
void Add_Components(Depth_Project &project)
{
    for (std::size_t i = 0; i < Large_Count; ++i)
        project.Add_Element();
}

std::string Numbered(const char *text, std::size_t number)
{
    return text + std::to_string(number);
}

const auto No_Text = [](std::size_t) { return std::string(); };

class Model_Large_Payload : public testing::TestWithParam<Large_Taken_Case> {};

TEST_P(Model_Large_Payload, Every_Component_Takes_Its_Own_Entry)
{
    const Large_Taken_Case &c = GetParam();
    Depth_Project project;
    Add_Components(project);
    // The block is handed over directly instead of through a file; framing it gives it the correct
    // length and checksum.
    Take_Extension_Block(Framed(Entries_Payload(c.Entry, Large_Count, c.Before, c.After)), project, 0);
    ASSERT_EQ(project.Extension.Problem.What, Extension_Problem::None) << project.Extension.Problem.Detail;
    for (std::size_t number = 1; number <= Large_Count; ++number) {
        const Depth_Element &element = *project.Elements[number - 1];
        // Asserted, not expected, so that one shift in the entries stops the test at the first
        // wrong component instead of reporting thousands.
        ASSERT_EQ(element.Location, c.Location(number)) << number;
        ASSERT_EQ(element.Remark, c.Remark(number)) << number;
        ASSERT_EQ(element.Unknown_Fields, c.Unknown_Fields(number)) << number;
    }
}

// Texts and inner arrays contain the characters },{ that also separate two entries. In the last
// two cases the entries are a small part of the payload: 20000 of about 3 bytes stand beside an
// unknown member of 1.2 MB before them or 1.8 MB after them, so an even division of the bytes
// falls almost entirely outside the components. The single filled entry, first or last, shows
// whether the counting still starts and ends correctly.
INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Large_Payload,
    testing::Values(
        Large_Taken_Case{"texts_that_look_like_boundaries",
                         [](std::size_t n) { return R"({"location":"},{)" + std::to_string(n) + R"(","remark":")" + Characters(8, R"(},{\"},{\"}{},{)") + R"("})"; },
                         "", "",
                         [](std::size_t n) { return Numbered("},{", n); }, [](std::size_t) { return Characters(8, "},{\"},{\"}{},{"); },
                         No_Text},
        Large_Taken_Case{"entries_with_arrays_of_objects",
                         [](std::size_t n) { return R"({"x":[{},{},{"y":[{},{}]},{},{},{},{},{},{},{},{}],"location":")" + std::to_string(n) + R"("})"; },
                         "", "", [](std::size_t n) { return std::to_string(n); }, No_Text,
                         [](std::size_t) { return std::string(R"({"x":[{},{},{"y":[{},{}]},{},{},{},{},{},{},{},{}]})"); }},
        Large_Taken_Case{"entries_of_every_length",
                         [](std::size_t n) {
                             // Lengths run from 0 to 96 characters of three bytes, and each third
                             // entry is empty. Number 97 has a remark member holding an empty
                             // text, which must read the same as no remark.
                             return n % 3 ? R"({"remark":")" + Characters(n % 97, "末") + R"("})" : std::string("{}");
                         },
                         "", "", No_Text, [](std::size_t n) { return n % 3 ? Characters(n % 97, "末") : std::string(); },
                         No_Text},
        Large_Taken_Case{"most_of_the_payload_an_unknown_member_before",
                         [](std::size_t n) { return n == 1 ? R"({"location":"first"})" : std::string("{}"); },
                         R"("x":[)" + Characters(100000, R"({"a":"},{"},)") + R"({}],)", "",
                         [](std::size_t n) { return n == 1 ? std::string("first") : std::string(); }, No_Text, No_Text},
        Large_Taken_Case{"most_of_the_payload_an_unknown_member_after",
                         [](std::size_t n) { return n == Large_Count ? R"({"location":"last"})" : std::string("{}"); },
                         "", R"(,"x":")" + Characters(600000, "},{") + R"(")",
                         [](std::size_t n) { return n == Large_Count ? std::string("last") : std::string(); }, No_Text,
                         No_Text}));

// A refusal anywhere names the component whose entry is wrong, as a reading from the start does.
TEST(Model_Extension_Block, Large_Payload_Refused_Names_The_Entry_And_Fills_In_Nothing)
{
    const auto plain = [](std::size_t n) { return R"({"location":"L)" + std::to_string(n) + R"(","remark":")" + Characters(100, "x") + R"("})"; };
    // Entries 2, 10007 and 19999: near the start, past the middle and near the end. A part of the
    // payload read on its own knows only its own entries, so the number reported must include
    // those in front of it, and the valid entries of the other parts must not be filled in.
    for (const std::size_t wrong : {std::size_t{2}, Large_Count / 2 + 7, Large_Count - 1}) {
        Depth_Project project;
        Add_Components(project);
        const std::string payload =
            Entries_Payload([&](std::size_t n) { return n == wrong ? std::string(R"({"location":5})") : plain(n); });
        Take_Extension_Block(Framed(payload), project, 0);
        EXPECT_EQ(project.Extension.Problem.What, Extension_Problem::Bad_Content);
        // Only the number is looked for, in the form the message gives it, counted from 1.
        EXPECT_NE(project.Extension.Problem.Detail.find("第 " + std::to_string(wrong) + " 个构件"), std::string::npos)
            << project.Extension.Problem.Detail;
        Expect_No_Fields(project);
    }
    // One entry too few, one too many and twice as many. Each entry is valid by itself, so only
    // the total can give the fault away, and the message names the 20000 components of the project
    // whatever the payload holds.
    for (const std::size_t count : {Large_Count - 1, Large_Count + 1, 2 * Large_Count}) {
        Depth_Project project;
        Add_Components(project);
        Take_Extension_Block(Framed(Entries_Payload(plain, count)), project, 0);
        EXPECT_EQ(project.Extension.Problem.Detail, "构件条目数与文件中的 20000 个构件不符") << count;
        Expect_No_Fields(project);
    }
}

TEST(Model_Extension_Block, Large_Payload_With_A_Failing_Checksum_Fills_In_Nothing)
{
    // The payload itself is valid, and its project member stands before the entries. Only the last
    // byte of the checksum is changed below, so a reader may get through the whole content without
    // a fault and must still throw the result away.
    const std::string block = Framed(Entries_Payload([](std::size_t) { return R"({"location":")" + Characters(100, "L") + R"("})"; },
                                                     Large_Count, R"("project":{"tester":"T"},)"));
    Depth_Project project;
    Add_Components(project);
    Take_Extension_Block(Flip(block, block.size() - 1), project, 0);
    EXPECT_EQ(project.Extension.Problem.What, Extension_Problem::Checksum_Fails);
    // An empty detail shows that the failure is put down to the checksum and not to something
    // found in the content.
    EXPECT_EQ(project.Extension.Problem.Detail, "");
    Expect_No_Fields(project);
    // Extension_Block_Of gives the bytes a save would append, which for an unreadable block are
    // the ones taken in.
    EXPECT_EQ(Extension_Block_Of(project), Flip(block, block.size() - 1));
}

TEST(Model_Extension_Block, Not_A_Block_Of_Ours_Is_Ignored_As_Trailing_Bytes_Always_Were)
{
    // The first tail is one byte short of the magic and the last differs from it in the eighth
    // byte. Only all eight bytes make a block: the same magic with nothing behind it counts as a
    // block cut short and is kept.
    for (const std::string &tail : {std::string("\x89TKX\r\n\x1A", 7), std::string("junk after the records"),
                                    std::string("\x89TKX\r\n\x1A\x0D", 8)}) {
        Depth_Project project;
        Load_Bytes(project, Two_Records() + tail);
        EXPECT_EQ(project.Extension.Problem.What, Extension_Problem::None) << tail;
        EXPECT_FALSE(project.Extension.Read_Only());
        // Unlike an unreadable block, such a tail is dropped: the saved file ends with the last
        // record.
        EXPECT_EQ(Bytes_Of(Save_To_Bytes(project)), Bytes_Of(Two_Records())) << tail;
    }
}

TEST(Model_Extension_Block, Large_File_Appended_To_A_Project_Gives_Its_Own_Components_Their_Fields)
{
    Depth_Project saved;
    Add_Full_Components(saved);
    for (unsigned i = 0; i < Records_Read_Beside; ++i)
        saved.Elements[i]->Location = "部位 " + std::to_string(i);
    saved.Details.Tester = "file";
    const std::string file = Save_To_Bytes(saved);

    Depth_Project project;
    project.Add_Element()->Location = "already here";
    Load_Bytes(project, file);
    ASSERT_EQ(project.Element_Count(), Records_Read_Beside + 1);
    EXPECT_EQ(project.Extension.Problem.What, Extension_Problem::None);
    EXPECT_EQ(project.Get_Element(0)->Location, "already here");
    for (unsigned i = 0; i < Records_Read_Beside; ++i)
        ASSERT_EQ(project.Elements[i + 1]->Location, "部位 " + std::to_string(i)) << i;
    EXPECT_EQ(project.Details.Tester, "file");
}

// Bytes that look like a whole block at the file's end, where the records end elsewhere: what
// counts is where the records end.
TEST(Model_Extension_Block, Large_File_Whose_End_Only_Looks_Like_A_Block_Is_Read_From_Where_Its_Records_End)
{
    const std::string likeness = Framed("{  }"); // 24 bytes, its checksum right

    Depth_Project readings_alike; // the last six readings hold the likeness, and no block follows
    Add_Full_Components(readings_alike);
    Depth_Element &last = *readings_alike.Elements.back();
    for (int i = 0; i < 6; ++i)
        last.Depths[Max_Points - 6 + i] = Decode_Int32(reinterpret_cast<const unsigned char *>(likeness.data()) + 4 * i);
    last.Compute_Statistics();
    const std::string plain_file = Save_To_Bytes(readings_alike);
    ASSERT_EQ(plain_file.substr(plain_file.size() - likeness.size()), likeness);
    Depth_Project project;
    Load_Bytes(project, plain_file);
    EXPECT_EQ(project.Extension.Problem.What, Extension_Problem::None);
    EXPECT_FALSE(project.Extension.Read_Only());
    EXPECT_EQ(project.Elements.back()->Depths[Max_Points - 1], last.Depths[Max_Points - 1]);
    EXPECT_TRUE(Save_To_Bytes(project) == plain_file);

    // A block whose payload ends with a likeness that the block's checksum closes.
    Depth_Project plain;
    Add_Full_Components(plain);
    const std::string likeness_start = likeness.substr(0, 8) + File_Bytes().Int32(1).Int32(2).str();
    const std::string block = Framed(R"({"x":")" + likeness_start + R"("})");
    const std::string file = Save_To_Bytes(plain) + block;
    Depth_Project with_block;
    Load_Bytes(with_block, file);
    EXPECT_EQ(with_block.Extension.Problem.What, Extension_Problem::Bad_Content);
    EXPECT_EQ(with_block.Extension.Problem.Detail, "含有不是 UTF-8 的字节");
    EXPECT_TRUE(with_block.Extension.Unreadable_Block == block);
    EXPECT_TRUE(Save_To_Bytes(with_block) == file);
}

TEST(Model_Extension_Block, Problem_Texts_Say_What_Is_Wrong)
{
    Extension_Problem problem;
    EXPECT_EQ(Extension_Problem_Text(problem), "");
    // This ending is the same for each problem, and so is the start below; only the words between
    // them depend on the kind.
    const std::string kept = "。构件已照常打开；这些信息在本工程中只读，保存时原样写回。";
    const std::string start = "工程文件中的扩展信息（部位、备注、人员与仪器）";
    problem.What = Extension_Problem::Checksum_Fails;
    EXPECT_EQ(Extension_Problem_Text(problem), start + "校验和不符" + kept);
    // The second value is a number whose meaning goes with the kind: the bytes present for a block
    // cut short, the version for a newer one, and the stated length for one too large. There
    // 67108865 is 64 * 1024 * 1024 + 1, the first length over the limit.
    problem = {Extension_Problem::Cut_Short, 40, {}};
    EXPECT_EQ(Extension_Problem_Text(problem), start + "不完整（只有 40 字节）" + kept);
    problem = {Extension_Problem::Newer_Version, 2, {}};
    EXPECT_EQ(Extension_Problem_Text(problem), start + "由较新版本的程序写入（格式版本 2）" + kept);
    problem = {Extension_Problem::Too_Large, 67108865, {}};
    EXPECT_EQ(Extension_Problem_Text(problem), start + "长度为 67108865 字节，超过 64 MiB 的上限" + kept);

    Depth_Project project;
    // The first entry is valid and empty, so the message has to name the second, counted from 1,
    // along with the member that has the wrong type.
    Load_Bytes(project, Two_Records() + Framed(R"({"components":[{},{"location":5}]})"));
    EXPECT_EQ(Extension_Problem_Text(project.Extension.Problem), start + "内容有误：第 2 个构件的“location”不是文本" + kept);
}

} // namespace
