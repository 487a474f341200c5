/*
 * Reads a scenario text file, one statement per line, into the records, device ids, faults and
 * expectations of a Scenario. Parse_Line() picks a parser by the first word, and each parser adds
 * to the same Scenario. A record line is kept twice, as stated values for the expected result and
 * as the encoded bytes to serve. Parsers report bad input by throwing, and Load_Scenario() turns
 * that into a message with the path and line number. Expectations about record numbers are checked
 * once the whole file is read.
 */
#include "tests/system/Instrument_scenario.h"

#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// Bytes the host must not read are filled with patterns a decoder would notice.
constexpr uint8_t Unread_Filler = 0xA5;
constexpr int Name_Bytes = 10;
constexpr int Max_Readings = 100;

// Carries only the reason; Load_Scenario() puts the file and line number in front of it.
struct Bad_Line : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string To_Code_Page_936(const std::string &utf8)
{
    iconv_t converter = iconv_open("CP936", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        throw Bad_Line("no UTF-8 to CP936 converter");
    std::string in = utf8;
    // Code page 936 needs at most two bytes for a character, so twice the input is ample room.
    std::string out(in.size() * 2 + 4, '\0');
    char *in_pos = in.data();
    char *out_pos = out.data();
    size_t in_left = in.size();
    size_t out_left = out.size();
    const size_t result = iconv(converter, &in_pos, &in_left, &out_pos, &out_left);
    // Closed before the result is checked, so that the throw below does not leak the converter.
    iconv_close(converter);
    if (result == static_cast<size_t>(-1))
        throw Bad_Line("name not convertible to code page 936: " + utf8);
    out.resize(out.size() - out_left);
    return out;
}

// Accepts a whole text that is a number no larger than the limit. Base 0 lets the prefix choose
// the base: 0x10 is 16 and 010 is 8. So 09 is refused, because parsing stops after the 0 and one
// of two characters is used. -1 wraps to a huge value and fails the limit.
unsigned long To_Number(const std::string &text, unsigned long limit)
{
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 0);
    } catch (const std::exception &) {
        throw Bad_Line("not a number: " + text);
    }
    if (used != text.size() || value > limit)
        throw Bad_Line("bad number: " + text);
    return value;
}

uint16_t To_U16(const std::string &text)
{
    return static_cast<uint16_t>(To_Number(text, 0xFFFF));
}

// An empty text gives no parts and a separator at the end adds none, but an empty part in the
// middle is kept: "1,,2" gives three.
std::vector<std::string> Split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// Year-month-day, or a raw packed value: day (bits 0-4), month (5-8), years since 1980 (9-15).
void Read_Date(const std::string &text, Stated_Record &stated)
{
    // A text without a dash is the packed form. For example, 17033 gives 17033 >> 9 = 33, so 2013,
    // then month 4 and day 9.
    const std::vector<std::string> parts = Split(text, '-');
    if (parts.size() == 1) {
        const uint16_t packed = To_U16(text);
        stated.Year = 1980 + (packed >> 9);
        stated.Month = packed >> 5 & 15;
        stated.Day = packed & 31;
        return;
    }
    if (parts.size() != 3)
        throw Bad_Line("bad date: " + text);
    // The bounds are those of the bit fields, not of the calendar: years to 2107, months 0 to 15
    // and days 0 to 31. Every accepted date therefore fits Packed_Date() without spilling into a
    // neighbouring field.
    stated.Year = static_cast<unsigned>(To_Number(parts[0], 1980 + 127));
    if (stated.Year < 1980)
        throw Bad_Line("year before 1980: " + text);
    stated.Month = static_cast<unsigned>(To_Number(parts[1], 15));
    stated.Day = static_cast<unsigned>(To_Number(parts[2], 31));
}

uint16_t Packed_Date(const Stated_Record &stated)
{
    return static_cast<uint16_t>((stated.Year - 1980) << 9 | stated.Month << 5 | stated.Day);
}

// "100,110,95" or ranges "200..299" (counting down when the end is smaller), mixed.
std::vector<uint16_t> Readings(const std::string &text)
{
    std::vector<uint16_t> values;
    for (const std::string &item : Split(text, ',')) {
        const size_t dots = item.find("..");
        if (dots == std::string::npos) {
            values.push_back(To_U16(item));
            continue;
        }
        // The ends are held as int because the loop stops one step beyond the last value. That is
        // 65536 after 65535, or -1 when counting down to 0, and a 16-bit counter would wrap and
        // never get there. "203..200" gives 203, 202, 201, 200.
        const int from = To_U16(item.substr(0, dots));
        const int to = To_U16(item.substr(dots + 2));
        const int step = to >= from ? 1 : -1;
        for (int value = from; value != to + step; value += step)
            values.push_back(static_cast<uint16_t>(value));
    }
    if (values.size() > Max_Readings)
        throw Bad_Line("more than 100 readings");
    return values;
}

// Low byte first, whatever the host's own order: 0x4289 is stored as 89 42.
void Put_U16(Record_Image &image, int offset, uint16_t value)
{
    image[offset] = static_cast<uint8_t>(value & 0xFF);
    image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Put_Float(Record_Image &image, int offset, float value)
{
    // memcpy takes the float's bit pattern without breaking the aliasing rules; the shifts then
    // fix the byte order.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        image[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Words are split at white space, so a value cannot contain any. Only the first equals sign
// separates, and when a key is repeated the last value wins.
std::map<std::string, std::string> Fields(std::istream &words)
{
    std::map<std::string, std::string> fields;
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        if (equals == std::string::npos)
            throw Bad_Line("expected key=value: " + word);
        fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

// Removes the field it returns, so whatever remains after all the known keys were taken is a
// misspelt or unknown one.
std::string Take(std::map<std::string, std::string> &fields, const std::string &key, const std::string &fallback)
{
    auto found = fields.find(key);
    if (found == fields.end())
        return fallback;
    std::string value = found->second;
    fields.erase(found);
    return value;
}

// Works on its own copy of the fields and empties it with Take(). The length limit applies to the
// converted name, so ten bytes hold five Chinese characters.
Stated_Record Read_Record(const std::string &name, std::map<std::string, std::string> fields)
{
    Stated_Record stated;
    stated.Name = To_Code_Page_936(name);
    if (stated.Name.size() > Name_Bytes)
        throw Bad_Line("name longer than 10 bytes: " + name);
    // Readings come first because their number is the default for points. A scenario may still
    // state a different count, to serve a record whose count and readings disagree.
    stated.Readings = Readings(Take(fields, "readings", ""));
    Read_Date(Take(fields, "date", "2013-4-9"), stated);
    stated.Design = To_U16(Take(fields, "design", "0"));
    stated.Points = To_U16(Take(fields, "points", std::to_string(stated.Readings.size())));
    stated.Mean = To_U16(Take(fields, "mean", "0"));
    stated.Ratio = std::stof(Take(fields, "ratio", "0"));
    if (!fields.empty())
        throw Bad_Line("unknown field: " + fields.begin()->first);
    return stated;
}

Record_Image Encode_Record(const Stated_Record &stated)
{
    Record_Image image;
    // The filler must go in first, since the later writes cover only the known fields. Bytes 18 to
    // 19 and 24 to 55 keep it.
    image.fill(Unread_Filler);
    // A short name is padded with zeros, while a name of ten bytes fills the field and has no
    // terminator.
    std::fill(image.begin(), image.begin() + Name_Bytes, 0);
    std::copy(stated.Name.begin(), stated.Name.end(), image.begin());
    Put_U16(image, 10, Packed_Date(stated));
    Put_U16(image, 12, stated.Design);
    Put_U16(image, 14, stated.Points);
    Put_U16(image, 16, stated.Mean);
    Put_Float(image, 20, stated.Ratio);
    const auto given = static_cast<int>(stated.Readings.size());
    // All 100 slots are written, whatever the point count says; those beyond the given readings
    // hold Unused_Reading.
    for (int i = 0; i < Max_Readings; ++i)
        Put_U16(image, 56 + 2 * i, i < given ? stated.Readings[i] : Unused_Reading);
    return image;
}

// Replaces every # in the text. The digits put in contain no #, so the search ends.
std::string Numbered(std::string name, unsigned number)
{
    for (size_t at = name.find('#'); at != std::string::npos; at = name.find('#'))
        name.replace(at, 1, std::to_string(number));
    return name;
}

// One line can state many records, with # standing for the copy's number from 1. "name=R#
// design=10# repeat=2" gives R1 with design 101 and R2 with design 102. The repeat count is taken
// out first, so it is neither numbered nor seen as an unknown field.
void Parse_Record(std::istream &words, Scenario &scenario)
{
    std::map<std::string, std::string> fields = Fields(words);
    const std::string name = Take(fields, "name", "");
    const unsigned copies = static_cast<unsigned>(To_Number(Take(fields, "repeat", "1"), 65535));
    for (unsigned copy = 1; copy <= copies; ++copy) {
        std::map<std::string, std::string> numbered = fields;
        for (auto &[key, value] : numbered)
            value = Numbered(value, copy);
        // Stated and Records are appended together, so one index means the same record in both.
        scenario.Stated.push_back(Read_Record(Numbered(name, copy), numbered));
        scenario.Records.push_back(Encode_Record(scenario.Stated.back()));
    }
}

void Parse_Device(std::istream &words, Scenario &scenario)
{
    // A missing word leaves its string empty, which To_U16() refuses.
    std::string vendor, product;
    words >> vendor >> product;
    scenario.Vendor_Id = To_U16(vendor);
    scenario.Product_Id = To_U16(product);
}

Fault_Kind Kind_Named(const std::string &word)
{
    static const std::map<std::string, Fault_Kind> kinds = {
        {"timeout", Fault_Kind::Timeout}, {"stall", Fault_Kind::Stall}, {"halt", Fault_Kind::Halt},
        {"unplug", Fault_Kind::Unplug},   {"short", Fault_Kind::Short}};
    auto found = kinds.find(word);
    if (found == kinds.end())
        throw Bad_Line("unknown fault: " + word);
    return found->second;
}

void Parse_Fault(std::istream &words, Scenario &scenario)
{
    // The byte count may be left out, as it is read only for a short packet.
    std::string direction, transfer, kind, bytes;
    words >> direction >> transfer >> kind >> bytes;
    if (direction != "in" && direction != "out")
        throw Bad_Line("fault direction must be in or out");
    Transfer_Fault fault;
    fault.Inbound = direction == "in";
    fault.Transfer = static_cast<unsigned>(To_Number(transfer, 1u << 30));
    fault.Kind = Kind_Named(kind);
    if (fault.Kind == Fault_Kind::Short) {
        if (!fault.Inbound)
            throw Bad_Line("a short packet is an IN fault");
        fault.Bytes = static_cast<unsigned>(To_Number(bytes, 63));
    }
    scenario.Faults.push_back(fault);
}

// "\n" in an expected message stands for a line break.
std::string Unescaped(const std::string &text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash followed by n is replaced; any other backslash, even the last
        // character, is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result += '\n';
            ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

void Parse_Expect(std::istream &words, Scenario &scenario)
{
    std::string what, rest;
    words >> what;
    // Takes the rest of the line, so messages may contain spaces. With nothing after the keyword,
    // rest stays empty.
    std::getline(words >> std::ws, rest);
    if (what == "status") {
        scenario.Expected_Status = rest;
    } else if (what == "message") {
        scenario.Expected_Message = Unescaped(rest);
    } else if (what == "records") {
        // An empty list is still stored and means that no record is kept, unlike a scenario
        // without this statement, which keeps all.
        std::vector<unsigned> records;
        for (const std::string &item : Split(rest, ','))
            if (!item.empty())
                records.push_back(static_cast<unsigned>(To_Number(item, 65535)));
        scenario.Expected_Records = records;
    } else if (what == "skipped") {
        scenario.Expected_Skipped = static_cast<unsigned>(To_Number(rest, 65535));
    } else if (what == "driver") {
        scenario.Expected_Driver = rest;
    } else if (what == "channel") {
        scenario.Expected_Channel = Unescaped(rest);
    } else {
        throw Bad_Line("unknown expectation: " + what);
    }
}

// "interfaces cdc-acm" or "guest detach off": one word after the keyword, from a fixed set.
void Parse_Variant(std::istream &words, const std::string &expected, bool &flag, bool value)
{
    std::string rest;
    std::getline(words >> std::ws, rest);
    // The rest of the line must match exactly, and the flag is left alone otherwise.
    if (rest != expected)
        throw Bad_Line("expected \"" + expected + "\", not \"" + rest + "\"");
    flag = value;
}

void Parse_Line(const std::string &line, Scenario &scenario)
{
    std::istringstream words(line);
    std::string keyword;
    // Blank lines and lines whose first word begins with # are skipped.
    if (!(words >> keyword) || keyword[0] == '#')
        return;
    if (keyword == "record")
        Parse_Record(words, scenario);
    else if (keyword == "count")
        scenario.Count = [&] { std::string value; words >> value; return To_U16(value); }();
    else if (keyword == "device")
        Parse_Device(words, scenario);
    else if (keyword == "fault")
        Parse_Fault(words, scenario);
    else if (keyword == "interfaces")
        Parse_Variant(words, "cdc-acm", scenario.Cdc_Acm, true);
    else if (keyword == "guest")
        Parse_Variant(words, "detach off", scenario.Guest_Detach, false);
    else if (keyword == "expect")
        Parse_Expect(words, scenario);
    else
        throw Bad_Line("unknown statement: " + keyword);
}

} // namespace

// The first matching fault in file order wins. The pointer leads into Faults, so it holds only
// while that list is unchanged; null means that the transfer has no fault.
const Transfer_Fault *Scenario::Fault_At(bool inbound, unsigned transfer) const
{
    for (const Transfer_Fault &fault : Faults)
        if (fault.Inbound == inbound && fault.Transfer == transfer)
            return &fault;
    return nullptr;
}

// Gives indexes from 0, while scenarios number records from 1. A stated 0 wraps to the largest
// unsigned value, which Load_Scenario() then rejects as not served.
std::vector<unsigned> Scenario::Kept_Records() const
{
    std::vector<unsigned> kept;
    if (Expected_Records) {
        for (unsigned number : *Expected_Records)
            kept.push_back(number - 1);
        return kept;
    }
    for (unsigned i = 0; i < Records.size(); ++i)
        kept.push_back(i);
    return kept;
}

// Stops at the first bad line and leaves in the scenario what earlier lines added, so a caller
// must not use it after a failure.
bool Load_Scenario(const std::string &path, Scenario &scenario, std::string &error)
{
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        try {
            Parse_Line(line, scenario);
        } catch (const std::exception &failure) {
            // Catches every standard exception, not just Bad_Line, because std::stof throws its
            // own for a bad ratio.
            error = path + ":" + std::to_string(number) + ": " + failure.what();
            return false;
        }
    }
    // Checked after the last line, since an expectation may stand above the records it names.
    for (unsigned number_kept : scenario.Kept_Records())
        if (number_kept >= scenario.Records.size()) {
            error = path + ": expected record " + std::to_string(number_kept + 1) + " is not served";
            return false;
        }
    return true;
}

bool Load_Scenario_Or_Complain(const std::string &path, Scenario &scenario)
{
    std::string error;
    if (Load_Scenario(path, scenario, error))
        return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}
