#pragma once

// Small helpers shared by the model tests: project-file bytes built by hand, files and folders.

#include "model/Depth_element.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace model_test {

// "新工程" and "新构件" in code page 936.
inline const std::string New_Project_Gbk = "\xD0\xC2\xB9\xA4\xB3\xCC";
inline const std::string New_Component_Gbk = "\xD0\xC2\xB9\xB9\xBC\xFE";

// Builds project-file bytes item by item.
class File_Bytes {
public:
    File_Bytes &Int32(int32_t value)
    {
        const auto v = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            Data.push_back(static_cast<char>(v >> shift & 0xFF));
        return *this;
    }
    File_Bytes &Text(const std::string &bytes)
    {
        Int32(static_cast<int32_t>(bytes.size()));
        Data += bytes;
        return *this;
    }
    File_Bytes &Raw(const std::string &bytes)
    {
        Data += bytes;
        return *this;
    }
    // The twelve project texts: the given ones first, empty texts for the rest.
    File_Bytes &Project_Texts(std::initializer_list<std::string> texts)
    {
        int written = 0;
        for (const std::string &text : texts) {
            Text(text);
            ++written;
        }
        for (; written < 12; ++written)
            Text("");
        return *this;
    }
    // A component record; the stored statistics are the given values.
    File_Bytes &Record(const std::string &name, const std::string &date, int32_t design,
                       std::initializer_list<int32_t> stored_statistics, std::vector<int32_t> readings)
    {
        Text(name).Text(date).Int32(design);
        for (int32_t value : stored_statistics) // largest, smallest, +limit, -limit, mean, passing
            Int32(value);
        Int32(static_cast<int32_t>(readings.size()));
        for (int32_t reading : readings)
            Int32(reading);
        return *this;
    }
    const std::string &str() const { return Data; }

private:
    std::string Data;
};

// Sets the design thickness, the limits and the readings; the statistics are left to the caller.
inline void Set_Readings(Depth_Element &element, int32_t design, int32_t positive, int32_t negative,
                         const std::vector<int32_t> &readings)
{
    element.Design_Depth = design;
    element.Positive_Limit = positive;
    element.Negative_Limit = negative;
    element.Points_Num = static_cast<int32_t>(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i)
        element.Depths[i] = readings[i];
}

inline std::vector<unsigned char> Bytes_Of(const std::string &s)
{
    return {s.begin(), s.end()};
}

inline std::string Read_File(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Write_File(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// An empty folder of its own for the running test; leaf tells apart several of one test. The
// process id keeps runs in parallel checkouts apart.
inline std::string Fresh_Folder(const std::string &leaf = "files")
{
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) /
                                         ("tk360r-model-" + std::to_string(::getpid())) /
                                         (std::string(info->test_suite_name()) + "." + info->name()) / leaf;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

inline std::vector<std::string> Folder_Entries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace model_test
