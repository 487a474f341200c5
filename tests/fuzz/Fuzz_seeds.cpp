// Writes the seed corpora of the fuzz harnesses, one folder each, from the worked examples of
// the file format and the fixtures the tests use: the project files built by the model tests'
// helpers, the instrument records of the end-to-end scenarios and the default report template.
//
//   fuzz_seeds OUT_FOLDER SOURCE_FOLDER

#include "model/Depth_project.h"
#include "device/Instrument_record.h"
#include "model/Project_extension.h"
#include "tests/system/Instrument_scenario.h"
#include "tests/model/Model_test_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using model_test::File_Bytes;
using model_test::Read_File;

namespace {

// The seeds of one harness; equal seeds are written once.
class Corpus {
public:
    Corpus(const fs::path &out, const std::string &name) : Folder(out / name)
    {
        fs::remove_all(Folder);
        fs::create_directories(Folder);
    }
    void Add(const std::string &bytes)
    {
        if (!Written.insert(bytes).second)
            return;
        std::ofstream file(Folder / ("seed-" + std::to_string(Written.size())), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file)
            throw std::runtime_error("cannot write " + Folder.string());
    }
    std::size_t Size() const { return Written.size(); }
    const fs::path &Path() const { return Folder; }

private:
    fs::path Folder;
    std::set<std::string> Written;
};

std::string Record_Bytes_Of(const Record_Image &record)
{
    return {record.begin(), record.end()};
}

// The worked examples of the file format and the damaged files the loader tests use.
std::vector<std::string> Project_File_Fixtures()
{
    const std::string gbk_project = model_test::New_Project_Gbk;
    const std::string gbk_component = model_test::New_Component_Gbk;
    const auto texts = [&] { return File_Bytes().Project_Texts({gbk_project}); };
    const File_Bytes a1 = File_Bytes().Record("A1", "2011-5-6", 100, {109, 94, 8, -5, 101, 3}, {95, 108, 94, 109, 100});
    std::vector<int32_t> hundred(100);
    for (int i = 0; i < 100; ++i)
        hundred[static_cast<std::size_t>(i)] = 50 + i % 17;
    return {
        texts().Int32(0).str(),                                       // the new project, 58 bytes
        texts().Int32(1).Raw(a1.str()).str(),                         // the worked component record
        texts().str(),                                                // ends after the texts
        texts().Int32(3).Raw(a1.str()).str(),                         // announces more than it holds
        texts().Int32(1).Raw(a1.str()).Raw(a1.str()).str(),           // holds more than it announces
        File_Bytes().Project_Texts({std::string("ab\0cd", 5), "2013-4-9"}).Int32(0).str(), // a zero byte in a text
        texts().Int32(1).Record(gbk_component, "2013-4-9", 40, {10, 5, 8, -5, 12, 7}, {}).str(), // no readings
        texts().Int32(1).Record("C100", "2020-2-29", 60, {0, 0, 8, -5, 0, 0}, hundred).str(),
        texts().Int32(1).Record("X", "", 0, {0, 0, 0, 0, 0, 0}, {-3, -4, 2147483647, -2147483647 - 1}).str(),
        File_Bytes().Int32(-1).str(),                                 // a negative text length
        File_Bytes().Int32(0x7FFFFFFF).Raw("abc").str(),              // a text longer than the file
        texts().Int32(1).Text("A").Text("B").Int32(1).Int32(2).Int32(3).Int32(4).Int32(5).Int32(6).Int32(7).Int32(101).str(),
        texts().Int32(-1).Raw(a1.str()).str(),                        // a huge component count
        std::string(),
    };
}

// The extension block's seeds: a first byte with the number of components and whether the rest
// is a payload (bit 3) or a whole block, as fuzz_extension_block takes them.
std::vector<std::string> Extension_Block_Fixtures()
{
    const std::vector<std::pair<int, std::string>> payloads = {
        {2, R"({"components":[{"location":"3号楼 5层 B-C/2-3轴"},{"remark":"第一行\n第二行 😀"}],)"
            R"("project":{"testing_organisation":"检测公司","tester":"张三","reviewer":"李四","approver":"王五",)"
            R"("instrument_model":"TK360-R","instrument_serial":"SN1","calibration_certificate":"JD-1",)"
            R"("calibration_valid_until":"2027-03-31"}})"},
        {1, R"({"rule":{"name":"GB","limits":[10,-5.5e1,true,null]},"components":[{"x":{"y":[]}}],"project":{"w":"\u00e9\ud83d\ude00"}})"},
        {0, R"({"components":[],"project":{}})"},
        {3, R"( { "components" : [ {} , { "location" : "a" } , { } ] } )"},
    };
    std::vector<std::string> seeds;
    for (const auto &[components, payload] : payloads)
        seeds.push_back(std::string(1, static_cast<char>(components | 8)) + payload);
    Depth_Project project;
    project.Add_Element()->Location = "L";
    project.Add_Element()->Remark = "R\n";
    project.Details.Calibration_Valid_Until = Civil_Date{2028, 2, 29};
    const std::string block = Extension_Block_Of(project);
    seeds.push_back(std::string(1, '\2') + block);
    seeds.push_back(std::string(1, '\2') + block.substr(0, block.size() / 2));
    return seeds;
}

std::vector<Record_Image> Scenario_Records_Of(const fs::path &folder)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".scn")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Record_Image> records;
    for (const fs::path &file : files) {
        Scenario scenario;
        std::string error;
        if (!Load_Scenario(file.string(), scenario, error))
            throw std::runtime_error(error);
        records.insert(records.end(), scenario.Records.begin(), scenario.Records.end());
    }
    return records;
}

// Records laid out by hand for the decoder's edge cases: more readings than fit, the largest
// reading, a pass ratio that is no number, a name filling its 10 bytes.
std::vector<std::string> Record_Fixtures()
{
    std::vector<std::string> records;
    const auto put16 = [](std::string &r, int offset, unsigned value) {
        r[static_cast<std::size_t>(offset)] = static_cast<char>(value & 0xFF);
        r[static_cast<std::size_t>(offset + 1)] = static_cast<char>(value >> 8 & 0xFF);
    };
    std::string r(Instrument_Record_Size, '\0');
    r.replace(0, 10, "0123456789");
    put16(r, 10, 0x4289);
    put16(r, 12, 100);
    put16(r, 14, 150);
    for (int i = 0; i < 100; ++i)
        put16(r, 56 + 2 * i, i == 7 ? 0xFFFF : 90 + i % 20);
    records.push_back(r);
    r.replace(20, 4, "\x00\x00\xC0\x7F", 4); // NaN
    put16(r, 14, 3);
    records.push_back(r);
    return records;
}

void Project_Of_Records(const std::vector<Record_Image> &records, const fs::path &path)
{
    Depth_Project project;
    for (const Record_Image &image : records) {
        Instrument_Record record;
        std::copy(image.begin(), image.end(), record.begin());
        *project.Add_Element() = Decode_Record(record);
    }
    if (!project.Save_To_File(path.string()))
        throw std::runtime_error("cannot save " + path.string());
}

std::vector<std::string> Lines_Of(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        lines.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1));
        begin = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The template, the template without each of its sections, and each band section alone after
// the page, field and parameter sections, so that the fuzzer starts from every part of the format.
std::vector<std::string> Template_Variants(const std::string &text)
{
    const std::vector<std::string> lines = Lines_Of(text);
    std::vector<std::string> variants{text};
    std::string header; // [page], [fields] and [parameters]: what every band needs
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind('[', 0) != 0)
            continue;
        std::size_t next = i + 1;
        while (next < lines.size() && lines[next].rfind('[', 0) != 0)
            ++next;
        std::string section, without;
        for (std::size_t j = 0; j < lines.size(); ++j)
            (j >= i && j < next ? section : without) += lines[j];
        variants.push_back(without);
        if (lines[i] == "[page]\n" || lines[i] == "[fields]\n" || lines[i] == "[parameters]\n")
            header += section;
        else
            variants.push_back(header + section);
        i = next - 1;
    }
    return variants;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUT_FOLDER SOURCE_FOLDER\n");
        return 2;
    }
    try {
        const fs::path out = argv[1];
        const fs::path source = argv[2];
        const std::vector<Record_Image> scenario_records = Scenario_Records_Of(source / "tests/system/scenarios");

        Corpus records(out, "record_decode");
        for (const Record_Image &record : scenario_records)
            records.Add(Record_Bytes_Of(record));
        for (const std::string &record : Record_Fixtures())
            records.Add(record);

        Corpus projects(out, "project_load");
        for (const std::string &file : Project_File_Fixtures())
            projects.Add(file);
        const fs::path downloaded = out / "downloaded.prj";
        Project_Of_Records(std::vector<Record_Image>(scenario_records.begin(),
                                                     scenario_records.begin() + std::min<std::size_t>(scenario_records.size(), 12)),
                           downloaded);
        projects.Add(Read_File(downloaded.string()));
        fs::remove(downloaded);
        fs::copy(projects.Path(), out / "csv_export", fs::copy_options::overwrite_existing | fs::copy_options::recursive);

        Corpus blocks(out, "extension_block");
        for (const std::string &seed : Extension_Block_Fixtures())
            blocks.Add(seed);

        Corpus dates(out, "short_date");
        Corpus texts(out, "gbk_round_trip");
        for (const Record_Image &image : scenario_records) {
            Instrument_Record record;
            std::copy(image.begin(), image.end(), record.begin());
            const Depth_Element element = Decode_Record(record);
            dates.Add(element.Check_Date.str());
            texts.Add(element.Name.str());
        }
        for (const char *date : {"2011-5-6", "2013-04-09", "2020/2/29", "2019.2.29", " 2013-4-9\t", "1-1-1", "9999-12-31", "0-1-1", "2013-4-9-"})
            dates.Add(date);
        texts.Add(model_test::New_Project_Gbk);
        texts.Add(model_test::New_Component_Gbk);

        Corpus templates(out, "report_template");
        const fs::path template_file = source / "report/Depth_Report.grf";
        const std::string default_template = Read_File(template_file.string());
        if (default_template.empty())
            throw std::runtime_error("cannot read " + template_file.string());
        for (const std::string &variant : Template_Variants(default_template))
            templates.Add(variant);
        // The template's own texts (UTF-8) are what the conversion meets from the windows.
        for (const std::string &line : Lines_Of(default_template))
            texts.Add(line);

        std::printf("seed corpora in %s: %zu project files, %zu extension blocks, %zu records, %zu dates, %zu texts, "
                    "%zu templates\n",
                    out.c_str(), projects.Size(), blocks.Size(), records.Size(), dates.Size(), texts.Size(),
                    templates.Size());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
