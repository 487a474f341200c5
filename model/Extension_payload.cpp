#include "model/Extension_payload.h"

#include "model/Depth_project.h"
#include "model/Word_bytes.h"
#include "model/Work_beside.h"
#include "platform/Thread_heap.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <iterator>
#include <new>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;

// The inspection details' texts and their names in the payload.
struct Detail_Member {
    const char *Key;
    std::string Inspection_Details::*Field;
};
constexpr Detail_Member Detail_Members[] = {
    {"testing_organisation", &Inspection_Details::Testing_Organisation},
    {"tester", &Inspection_Details::Tester},
    {"reviewer", &Inspection_Details::Reviewer},
    {"approver", &Inspection_Details::Approver},
    {"instrument_model", &Inspection_Details::Instrument_Model},
    {"instrument_serial", &Inspection_Details::Instrument_Serial},
    {"calibration_certificate", &Inspection_Details::Calibration_Certificate},
};
constexpr const char *Valid_Until_Key = "calibration_valid_until";
constexpr std::string_view Location_Key = "location";
constexpr std::string_view Remark_Key = "remark";
constexpr std::string_view Second_Sample_Key = "second_sample";
constexpr const char *Rule_Key = "acceptance_rule";

// The numbers of a rule the user sets, and their names in the payload.
struct Rule_Number {
    const char *Key;
    int32_t Acceptance_Rule::*Field;
};
constexpr Rule_Number Rule_Numbers[] = {
    {"positive_limit", &Acceptance_Rule::Positive_Limit},
    {"negative_limit", &Acceptance_Rule::Negative_Limit},
    {"pass_percent", &Acceptance_Rule::Pass_Percent},
    {"second_sample_percent", &Acceptance_Rule::Second_Sample_Percent},
    {"cap_tenths", &Acceptance_Rule::Cap_Tenths},
};

// UTF-8 as JSON takes it: the end of the well-formed sequence that starts at text, or null.
inline const char *Sequence_End(const char *text, const char *end)
{
    const auto byte = [text](int i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return text + 1;
    int length = 4;
    unsigned char low = 0x80, high = 0xBF; // of the second byte
    if (lead < 0xC2 || lead > 0xF4)
        return nullptr;
    if (lead < 0xE0)
        length = 2;
    else if (lead < 0xF0) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else {
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    }
    if (end - text < length || byte(1) < low || byte(1) > high)
        return nullptr;
    for (int i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return nullptr;
    return text + length;
}

void Append_Utf8(std::string &text, unsigned code)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
        return;
    }
    const int continuation = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    static const unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0};
    text += static_cast<char>(leads[continuation] | code >> (6 * continuation));
    for (int i = continuation - 1; i >= 0; --i)
        text += static_cast<char>(0x80 | (code >> (6 * i) & 0x3F));
}

// Whether a string's byte stands in its JSON text as it is: ASCII but a control character, the
// quote or the backslash.
inline bool Plain_Byte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// The JSON text of a string: at most limit characters of it, a byte that is not UTF-8 as U+FFFD.
void Append_Quoted(std::string &out, std::string_view text, std::size_t limit)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const char *next = text.data();
    const char *const end = next + text.size();
    const char *run = next; // copied as it is
    for (std::size_t count = 0; next < end && count < limit; ++count) {
        const auto c = static_cast<unsigned char>(*next);
        if (Plain_Byte(c)) {
            ++next;
            continue;
        }
        if (c >= 0x80) {
            if (const char *after = Sequence_End(next, end)) {
                next = after;
                continue;
            }
            out.append(run, next);
            out += "\xEF\xBF\xBD";
            run = ++next;
            continue;
        }
        out.append(run, next);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
        run = ++next;
    }
    out.append(run, next);
    out += '"';
}

bool Is_Iso_Date_Shape(const std::string &text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// "YYYY-MM-DD", or empty for no date and for one that is no calendar date.
std::string Date_Text(const std::optional<Civil_Date> &date)
{
    if (!date)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->Year, date->Month, date->Day);
    Civil_Date parsed;
    if (!Is_Iso_Date_Shape(text) || !Parse_Short_Date(text, parsed) || !(parsed == *date))
        return {};
    return text;
}

// Why a payload is refused; thrown only within the reading.
struct Refusal {
    std::string Why;
};

[[noreturn]] void Refuse(std::string why)
{
    throw Refusal{std::move(why)};
}

constexpr const char *Not_Json = "不是有效的 JSON";
// Reads JSON (RFC 8259) straight into the fields it is meant for. A large project's payload
// holds two texts for each of its components; the general parser would take several times as
// long as the rest of the file, so it reads only the members this program does not know.
class Payload_Reader {
public:
    explicit Payload_Reader(std::string_view text) : Next(text.data()), End(text.data() + text.size()) {}

    const char *Position() const { return Next; }
    // at: within the text.
    void Move_To(const char *at) { Next = at; }

    bool At_End()
    {
        Skip_Space();
        return Next == End;
    }
    bool Next_Is(char c)
    {
        Skip_Space();
        return Next < End && *Next == c;
    }
    bool Take(char c)
    {
        if (!Next_Is(c))
            return false;
        ++Next;
        return true;
    }
    void Expect(char c)
    {
        if (!Take(c))
            Refuse(Not_Json);
    }

    // Calls member(key) for each member, with the reader at its value, which member reads.
    template <class Member> void Read_Object(int depth, Member &&member)
    {
        Check_Depth(depth);
        Expect('{');
        if (Take('}'))
            return;
        std::string key;
        do {
            Read_String(key);
            Expect(':');
            member(key);
        } while (Take(','));
        Expect('}');
    }
    // Calls item() for each item, with the reader at it.
    template <class Item> void Read_Array(int depth, Item &&item)
    {
        Check_Depth(depth);
        Expect('[');
        if (Take(']'))
            return;
        do
            item();
        while (Take(','));
        Expect(']');
    }
    // The number of characters read.
    std::size_t Read_String(std::string &text);
    // Passes over one value, nested at most to Largest_Payload_Depth counted from depth; its text.
    std::string_view Skip_Value(int depth);

private:
    static void Check_Depth(int depth)
    {
        if (depth > Largest_Payload_Depth)
            Refuse("嵌套超过 " + std::to_string(Largest_Payload_Depth) + " 层");
    }
    void Skip_Space()
    {
        while (Next < End && (*Next == ' ' || *Next == '\n' || *Next == '\r' || *Next == '\t'))
            ++Next;
    }
    void Read_Escape(std::string &text);
    unsigned Read_Hex4();
    void Skip_Digits();
    void Skip_Number();
    void Skip_Word(std::string_view word);

    const char *Next;
    const char *const End;
};

// Whether eight bytes of a string's text are all taken as they are: ASCII, no control character,
// no quote and no backslash. May say no when they are; never says yes when they are not.
inline bool Plain_Ascii(const char *text)
{
    uint64_t bytes;
    std::memcpy(&bytes, text, 8);
    const bool control_or_high = ((bytes - Each_Byte(0x20)) | bytes) & Each_Byte(0x80);
    return !control_or_high && !Has_Zero_Byte(bytes ^ Each_Byte('"')) && !Has_Zero_Byte(bytes ^ Each_Byte('\\'));
}

// Whether a well-formed three-byte sequence whose lead allows every continuation starts at text:
// most of the Chinese texts of a large payload, checked before the general rule.
inline bool Common_Three_Bytes(const char *text, const char *end)
{
    if (end - text < 3)
        return false;
    const auto byte = [text](int i) { return static_cast<unsigned char>(text[i]); };
    const bool lead = (byte(0) >= 0xE1 && byte(0) <= 0xEC) || byte(0) == 0xEE || byte(0) == 0xEF;
    return lead && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80;
}

std::size_t Payload_Reader::Read_String(std::string &text)
{
    Expect('"');
    text.clear();
    std::size_t characters = 0;
    const char *run = Next; // taken as it is
    for (;; ++characters) {
        // Most of a large payload is its texts: eight plain bytes at a time where they allow it,
        // and the characters of a Chinese text, or of the plain ones between them, one after another.
        for (; End - Next >= 8 && Plain_Ascii(Next); Next += 8)
            characters += 8;
        for (; Common_Three_Bytes(Next, End); Next += 3)
            ++characters;
        for (; Next < End && Plain_Byte(static_cast<unsigned char>(*Next)); ++Next)
            ++characters;
        if (Next == End)
            Refuse(Not_Json);
        const auto c = static_cast<unsigned char>(*Next);
        if (c == '"')
            break;
        if (c == '\\') {
            // Room at once for the text up to the next quote, which escapes only shorten.
            if (text.empty())
                if (const void *quote = std::memchr(Next, '"', static_cast<std::size_t>(End - Next)))
                    text.reserve(static_cast<std::size_t>(static_cast<const char *>(quote) - run));
            text.append(run, Next);
            ++Next;
            Read_Escape(text);
            run = Next;
            continue;
        }
        if (c < 0x20)
            Refuse(Not_Json);
        const char *after = Sequence_End(Next, End);
        if (!after)
            Refuse("含有不是 UTF-8 的字节");
        Next = after;
    }
    text.append(run, Next);
    ++Next;
    return characters;
}

void Payload_Reader::Read_Escape(std::string &text)
{
    if (Next == End)
        Refuse(Not_Json);
    switch (*Next++) {
    case '"': text += '"'; return;
    case '\\': text += '\\'; return;
    case '/': text += '/'; return;
    case 'b': text += '\b'; return;
    case 'f': text += '\f'; return;
    case 'n': text += '\n'; return;
    case 'r': text += '\r'; return;
    case 't': text += '\t'; return;
    case 'u': break;
    default: Refuse(Not_Json);
    }
    unsigned code = Read_Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF)
        Refuse(Not_Json); // the second half of a pair alone
    if (code >= 0xD800 && code <= 0xDBFF) {
        if (End - Next < 2 || Next[0] != '\\' || Next[1] != 'u')
            Refuse(Not_Json);
        Next += 2;
        const unsigned second = Read_Hex4();
        if (second < 0xDC00 || second > 0xDFFF)
            Refuse(Not_Json);
        code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
    }
    Append_Utf8(text, code);
}

unsigned Payload_Reader::Read_Hex4()
{
    if (End - Next < 4)
        Refuse(Not_Json);
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *Next++;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            Refuse(Not_Json);
        code = code << 4 | static_cast<unsigned>(digit);
    }
    return code;
}

void Payload_Reader::Skip_Digits()
{
    if (Next == End || *Next < '0' || *Next > '9')
        Refuse(Not_Json);
    while (Next < End && *Next >= '0' && *Next <= '9')
        ++Next;
}

void Payload_Reader::Skip_Number()
{
    if (Next < End && *Next == '-')
        ++Next;
    if (Next < End && *Next == '0')
        ++Next; // no leading zeros
    else
        Skip_Digits();
    if (Next < End && *Next == '.') {
        ++Next;
        Skip_Digits();
    }
    if (Next < End && (*Next == 'e' || *Next == 'E')) {
        ++Next;
        if (Next < End && (*Next == '+' || *Next == '-'))
            ++Next;
        Skip_Digits();
    }
}

void Payload_Reader::Skip_Word(std::string_view word)
{
    if (static_cast<std::size_t>(End - Next) < word.size() || std::string_view(Next, word.size()) != word)
        Refuse(Not_Json);
    Next += word.size();
}

std::string_view Payload_Reader::Skip_Value(int depth)
{
    Skip_Space();
    const char *const start = Next;
    if (Next == End)
        Refuse(Not_Json);
    switch (*Next) {
    case '{':
        Read_Object(depth, [&](const std::string &) { Skip_Value(depth + 1); });
        break;
    case '[':
        Read_Array(depth, [&] { Skip_Value(depth + 1); });
        break;
    case '"': {
        std::string passed;
        Read_String(passed);
        break;
    }
    case 't': Skip_Word("true"); break;
    case 'f': Skip_Word("false"); break;
    case 'n': Skip_Word("null"); break;
    default: Skip_Number();
    }
    return {start, static_cast<std::size_t>(Next - start)};
}

// A value this program does not know, kept as the general parser reads it.
Json Read_Unknown(Payload_Reader &reader, int depth)
{
    const std::string_view text = reader.Skip_Value(depth);
    try {
        return Json::parse(text);
    } catch (const Json::exception &) {
        Refuse(Not_Json); // a number too large for a double, for one
    }
}

// The members kept unknown as an object's text; empty for none.
std::string Text_Of(const Json &unknown)
{
    return unknown.is_null() ? std::string() : unknown.dump();
}

// component: from 1, or 0 for the project's own members.
std::string Member_Name(std::size_t component, const std::string &key)
{
    return (component ? "第 " + std::to_string(component) + " 个构件的" : std::string()) + "“" + key + "”";
}

void Read_Text(Payload_Reader &reader, std::size_t component, const std::string &key, std::string &text,
               std::size_t limit)
{
    if (!reader.Next_Is('"'))
        Refuse(Member_Name(component, key) + "不是文本");
    if (reader.Read_String(text) > limit)
        Refuse(Member_Name(component, key) + "超过 " + std::to_string(limit) + " 个字符");
}

bool Read_Flag(Payload_Reader &reader, std::size_t component, const std::string &key)
{
    const Json value = Read_Unknown(reader, 4);
    if (!value.is_boolean())
        Refuse(Member_Name(component, key) + "不是 true 或 false");
    return value.get<bool>();
}

std::optional<Civil_Date> Read_Date(Payload_Reader &reader, const std::string &key)
{
    std::string text;
    Read_Text(reader, 0, key, text, Largest_Detail_Text);
    if (text.empty())
        return std::nullopt;
    Civil_Date date;
    if (!Is_Iso_Date_Shape(text) || !Parse_Short_Date(text, date))
        Refuse(Member_Name(0, key) + "不是日期");
    return date;
}

// {"name": a built-in rule's name, and for the rule the user sets its numbers and "judged"
// ("components" or "readings")}.
Acceptance_Rule Read_Rule(Payload_Reader &reader)
{
    const Json value = Read_Unknown(reader, 3);
    const auto name = value.is_object() ? value.find("name") : value.end();
    if (name == value.end() || !name->is_string())
        Refuse(Member_Name(0, Rule_Key) + "没有规则名称");
    const Acceptance_Rule *built_in = Find_Rule(name->get<std::string>());
    if (!built_in)
        Refuse(Member_Name(0, Rule_Key) + "不是已知的评定规则");
    Acceptance_Rule rule = *built_in;
    if (!rule.Editable)
        return rule;
    for (const Rule_Number &number : Rule_Numbers) {
        const auto found = value.find(number.Key);
        if (found == value.end() || !found->is_number_integer() || *found < INT32_MIN || *found > INT32_MAX)
            Refuse(Member_Name(0, Rule_Key) + "的“" + number.Key + "”不是整数");
        rule.*number.Field = found->get<int32_t>();
    }
    const auto judged = value.find("judged");
    if (judged == value.end() || !judged->is_string() || (*judged != "components" && *judged != "readings"))
        Refuse(Member_Name(0, Rule_Key) + "的“judged”不是 components 或 readings");
    rule.What = *judged == "components" ? Acceptance_Rule::Components : Acceptance_Rule::Readings;
    return rule;
}

std::string Rule_Text(const Acceptance_Rule &rule)
{
    Json value{{"name", rule.Name}};
    if (rule.Editable) {
        for (const Rule_Number &number : Rule_Numbers)
            value[number.Key] = rule.*number.Field;
        value["judged"] = rule.What == Acceptance_Rule::Components ? "components" : "readings";
    }
    return value.dump();
}

void Read_Project(Payload_Reader &reader, Payload_Contents &contents, Json &unknown)
{
    if (!reader.Next_Is('{'))
        Refuse("“project”不是对象");
    contents.Details = Inspection_Details();
    unknown = Json();
    reader.Read_Object(2, [&](const std::string &key) {
        for (const Detail_Member &member : Detail_Members)
            if (key == member.Key) {
                Read_Text(reader, 0, key, contents.Details.*member.Field, Largest_Detail_Text);
                return;
            }
        if (key == Valid_Until_Key)
            contents.Details.Calibration_Valid_Until = Read_Date(reader, key);
        else if (key == Rule_Key)
            contents.Rule = Read_Rule(reader);
        else
            unknown[key] = Read_Unknown(reader, 3);
    });
}

std::string Count_Mismatch(std::size_t expected)
{
    return "构件条目数与文件中的 " + std::to_string(expected) + " 个构件不符";
}

// One entry of "components"; number: from 1, for the reason of a refusal.
void Read_Entry(Payload_Reader &reader, std::size_t number, Component_Fields &fields)
{
    if (!reader.Next_Is('{'))
        Refuse("第 " + std::to_string(number) + " 个构件条目不是对象");
    Json unknown;
    reader.Read_Object(3, [&](const std::string &key) {
        if (key == Location_Key)
            Read_Text(reader, number, key, fields.Location, Largest_Location);
        else if (key == Remark_Key)
            Read_Text(reader, number, key, fields.Remark, Largest_Remark);
        else if (key == Second_Sample_Key)
            fields.Second_Sample = Read_Flag(reader, number, key);
        else
            unknown[key] = Read_Unknown(reader, 4);
    });
    fields.Unknown_Fields = Text_Of(unknown);
}

// A run of entries of a large "components" array, read on a thread of its own from a guessed
// boundary between two entries: the ',' of "},{". The guess may lie in a text or in another
// member; the run is taken only where the reading from the start arrives at that very ',' between
// two entries, so a wrong guess costs time and never a field.
struct Read_Ahead_Run {
    const char *Start = nullptr;
    const char *Stop = nullptr; // the next run's start: reading ends at the first entry end from there
    std::size_t Most_Entries = 0; // more than the file's components would be refused anyway
    std::size_t Likely_Entries = 0; // the room its entries are read into at first
    // Filled in by its thread:
    bool Read = false;
    std::vector<Component_Fields> Entries;
    const char *End = nullptr; // after the last entry
};

void Read_Run(std::string_view payload, Read_Ahead_Run &run) noexcept
{
    try {
        Payload_Reader reader(payload);
        reader.Move_To(run.Start);
        reader.Expect(',');
        run.Entries.reserve(run.Likely_Entries);
        do {
            if (run.Entries.size() == run.Most_Entries)
                return;
            Read_Entry(reader, 0, run.Entries.emplace_back());
        } while ((!run.Stop || reader.Position() < run.Stop) && reader.Take(','));
        run.End = reader.Position();
        run.Read = true;
    } catch (...) {
        run.Entries = {}; // a refusal here is found again, with its component, by the reading in turn
    }
}

// The runs of a payload's "components" read ahead, from the first on, while the reading in turn
// goes through the first part itself.
class Read_Ahead {
public:
    Read_Ahead(std::string_view payload, std::size_t most_entries, std::size_t smallest_part)
        : Begin(payload.data()), End(payload.data() + payload.size())
    {
        const std::size_t parts = Parts_Of(payload.size(), smallest_part);
        for (std::size_t part = 1; part < parts; ++part) {
            const std::size_t guess = payload.find("},{", payload.size() / parts * part);
            if (guess == std::string_view::npos)
                break;
            if (!Runs.empty() && Runs.back().Start >= payload.data() + guess + 1)
                continue;
            Runs.emplace_back().Start = payload.data() + guess + 1;
            Runs.back().Most_Entries = most_entries;
        }
        for (std::size_t i = 0; i + 1 < Runs.size(); ++i)
            Runs[i].Stop = Runs[i + 1].Start;
        for (Read_Ahead_Run &run : Runs)
            run.Likely_Entries = Likely_Entries((run.Stop ? run.Stop : End) - run.Start, most_entries);
        // The texts read take about as much memory as their bytes, twice over with what the heap
        // keeps beside each; the reading in turn reads up to the first run on the calling thread.
        for (Read_Ahead_Run &run : Runs)
            Done.push_back(Start_Beside(
                [payload, &run, bytes = payload.size() / parts] {
                    Ready_Thread_Heap(2 * bytes);
                    Read_Run(payload, run);
                },
                true));
        Ready_Thread_Heap(2 * static_cast<std::size_t>((Runs.empty() ? End : Runs.front().Start) - Begin));
    }

    // About how many of that many entries lie before the first run: the room the reading in turn
    // makes at first.
    std::size_t Likely_Before_Runs(std::size_t entries) const
    {
        return Likely_Entries((Runs.empty() ? End : Runs.front().Start) - Begin, entries);
    }

    // The run that starts where the reading in turn stands between two entries, once read whole;
    // null for none. Runs passed over are of no use any more.
    Read_Ahead_Run *Run_At(const char *at)
    {
        for (; Next < Runs.size() && Runs[Next].Start < at; ++Next)
            ;
        if (Next == Runs.size() || Runs[Next].Start != at)
            return nullptr;
        Done[Next].wait();
        Read_Ahead_Run &run = Runs[Next++];
        return run.Read ? &run : nullptr;
    }

private:
    // The share of that many entries that bytes of the payload likely hold, a little over so that
    // an uneven part seldom grows its room; each entry takes three bytes at least, "{}" and its
    // comma.
    std::size_t Likely_Entries(std::ptrdiff_t bytes, std::size_t entries) const
    {
        const double share = static_cast<double>(bytes) / static_cast<double>(std::max<std::ptrdiff_t>(End - Begin, 1));
        const auto likely = static_cast<std::size_t>(1.05 * share * static_cast<double>(entries)) + 16;
        return std::min({likely, entries, static_cast<std::size_t>(bytes) / 3});
    }

    const char *Begin;
    const char *End;
    std::vector<Read_Ahead_Run> Runs;
    std::vector<std::future<void>> Done; // destroyed first: waits for every thread
    std::size_t Next = 0;
};

void Read_Components(Payload_Reader &reader, std::size_t expected, std::vector<std::vector<Component_Fields>> &pieces,
                     Read_Ahead &ahead)
{
    if (!reader.Next_Is('['))
        Refuse("“components”不是数组");
    pieces.clear(); // of an earlier "components" of the same payload
    std::size_t read = 0;
    bool in_turn = false; // whether the last piece is the reading in turn's own
    reader.Read_Array(2, [&] {
        if (read == expected)
            Refuse(Count_Mismatch(expected));
        if (!in_turn) {
            pieces.emplace_back().reserve(pieces.empty() ? ahead.Likely_Before_Runs(expected) : 0);
            in_turn = true;
        }
        Read_Entry(reader, ++read, pieces.back().emplace_back());
        while (Read_Ahead_Run *run = ahead.Run_At(reader.Position())) {
            if (run->Entries.size() > expected - read)
                Refuse(Count_Mismatch(expected));
            read += run->Entries.size();
            pieces.push_back(std::move(run->Entries));
            in_turn = false;
            reader.Move_To(run->End);
        }
    });
    if (read != expected)
        Refuse(Count_Mismatch(expected));
}

void Parse(std::string_view payload, std::size_t components, Payload_Contents &contents, std::size_t smallest_part)
{
    Read_Ahead ahead(payload, components, smallest_part);
    Json unknown, unknown_project;
    Payload_Reader reader(payload);
    if (!reader.Next_Is('{'))
        Refuse("不是 JSON 对象");
    reader.Read_Object(1, [&](const std::string &key) {
        if (key == "components")
            Read_Components(reader, components, contents.Component_Pieces, ahead);
        else if (key == "project")
            Read_Project(reader, contents, unknown_project);
        else
            unknown[key] = Read_Unknown(reader, 2);
    });
    if (!reader.At_End())
        Refuse(Not_Json);
    contents.Unknown_Keys = Text_Of(unknown);
    contents.Unknown_Project_Keys = Text_Of(unknown_project);
}

// Writes an object's members: those named, then the ones kept unknown.
class Object_Writer {
public:
    explicit Object_Writer(std::string &out) : Out(out) { Out += '{'; }
    std::string &Key(std::string_view key)
    {
        Separate();
        Out += '"';
        Out += key;
        Out += "\":";
        return Out;
    }
    void Text(std::string_view key, std::string_view text, std::size_t limit)
    {
        Append_Quoted(Key(key), text, limit);
    }
    // members: an object's text, as Text_Of gives it.
    void Unknown(const std::string &members)
    {
        if (members.size() <= 2)
            return;
        Separate();
        Out.append(members, 1, members.size() - 2);
    }
    void End() { Out += '}'; }

private:
    void Separate()
    {
        if (!First)
            Out += ',';
        First = false;
    }
    std::string &Out;
    bool First = true;
};

bool Holds_Fields(const Depth_Element &element)
{
    return !element.Location.empty() || !element.Remark.empty() || !element.Unknown_Fields.empty() ||
           element.Second_Sample;
}

} // namespace

bool Holds_Extended_Data(const Depth_Project &project)
{
    return !(project.Details == Inspection_Details()) || !(project.Rule == Default_Rule()) ||
           !project.Extension.Unknown_Keys.empty() ||
           !project.Extension.Unknown_Project_Keys.empty() ||
           std::any_of(project.Elements.begin(), project.Elements.end(),
                       [](const auto &element) { return Holds_Fields(*element); });
}

void Append_Extension_Payload(std::string &out, const Depth_Project &project)
{
    std::size_t size = out.size() + 512 + project.Extension.Unknown_Keys.size() + project.Extension.Unknown_Project_Keys.size();
    for (const auto &element : project.Elements)
        size += 32 + element->Location.size() + element->Remark.size() + element->Unknown_Fields.size();
    out.reserve(size);

    Object_Writer top(out);
    top.Key("components") += '[';
    for (std::size_t i = 0; i < project.Elements.size(); ++i) {
        const Depth_Element &element = *project.Elements[i];
        if (i > 0)
            out += ',';
        Object_Writer entry(out);
        if (!element.Location.empty())
            entry.Text(Location_Key, element.Location, Largest_Location);
        if (!element.Remark.empty())
            entry.Text(Remark_Key, element.Remark, Largest_Remark);
        if (element.Second_Sample)
            entry.Key(Second_Sample_Key) += "true";
        entry.Unknown(element.Unknown_Fields);
        entry.End();
    }
    out += ']';

    top.Key("project");
    Object_Writer details(out);
    for (const Detail_Member &member : Detail_Members)
        details.Text(member.Key, project.Details.*member.Field, Largest_Detail_Text);
    details.Text(Valid_Until_Key, Date_Text(project.Details.Calibration_Valid_Until), Largest_Detail_Text);
    if (!(project.Rule == Default_Rule()))
        details.Key(Rule_Key) += Rule_Text(project.Rule);
    details.Unknown(project.Extension.Unknown_Project_Keys);
    details.End();

    top.Unknown(project.Extension.Unknown_Keys);
    top.End();
}

bool Read_Extension_Payload(std::string_view payload, std::size_t components, Payload_Contents &contents,
                            std::string &why, std::size_t smallest_part)
{
    contents = Payload_Contents();
    try {
        Parse(payload, components, contents, smallest_part);
        return true;
    } catch (const Refusal &refusal) {
        why = refusal.Why;
    } catch (const std::bad_alloc &) {
        why = "内存不足";
    }
    contents = Payload_Contents();
    return false;
}

void Give_Extension_Payload(Payload_Contents &contents, Depth_Project &project, std::size_t first)
{
    project.Details = std::move(contents.Details);
    project.Rule = std::move(contents.Rule);
    project.Extension.Unknown_Keys = std::move(contents.Unknown_Keys);
    project.Extension.Unknown_Project_Keys = std::move(contents.Unknown_Project_Keys);
    // The components lie far apart in memory, each a wait for it: a large project's are given
    // their fields on several threads, a part of the pieces each.
    std::vector<std::size_t> starts; // of each piece, among the components from first on
    std::size_t count = 0;
    for (const auto &piece : contents.Component_Pieces) {
        starts.push_back(count);
        count += piece.size();
    }
    const std::size_t parts = Parts_Of(count * sizeof(Component_Fields), Smallest_Work_Beside);
    const auto give = [&contents, &project, &starts, first, count, parts](std::size_t part) {
        const std::size_t from = count / parts * part;
        const std::size_t to = part + 1 == parts ? count : count / parts * (part + 1);
        auto piece = std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1;
        for (std::size_t i = from; i < to; ++i) {
            while (i - starts[piece] == contents.Component_Pieces[piece].size())
                ++piece;
            Depth_Element &element = *project.Elements[first + i];
            Component_Fields &fields = contents.Component_Pieces[piece][i - starts[piece]];
            element.Location = std::move(fields.Location);
            element.Remark = std::move(fields.Remark);
            element.Second_Sample = fields.Second_Sample;
            element.Unknown_Fields = std::move(fields.Unknown_Fields);
        }
    };
    std::vector<std::future<void>> given;
    for (std::size_t part = 1; part < parts; ++part)
        given.push_back(Start_Beside([&give, part] { give(part); }, true));
    give(0);
    for (std::future<void> &part : given)
        part.get();
    contents = Payload_Contents();
}

bool Take_Extension_Payload(std::string_view payload, Depth_Project &project, std::size_t first, std::string &why,
                            std::size_t smallest_part)
{
    first = std::min(first, project.Elements.size());
    Payload_Contents contents;
    if (!Read_Extension_Payload(payload, project.Elements.size() - first, contents, why, smallest_part))
        return false;
    Give_Extension_Payload(contents, project, first);
    return true;
}
