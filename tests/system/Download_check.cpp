// Checks what the guest reported against the scenario: the outcome, its message and the
// project file byte for byte. The expected file comes from what the scenario states, written by
// this test's own encoder, never by the program's decoder or project file code.
//
//   tk360r_download_check SCENARIO CONSOLE_LOG
//
// Prints each difference; exit status 0 when there is none.

#include "tests/system/Expected_project.h"
#include "tests/system/Instrument_scenario.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Guest_Report {
    std::string Outcome; // "status=... announced=... added=... skipped=..."
    std::string Message;
    std::string Project;
    std::string Driver;  // bound to interface 0 before the download
    std::string Channel; // the channel's last message
    bool Ended = false;
    std::vector<std::string> Errors;
};

std::string From_Hex(const std::string &hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

Guest_Report Read_Report(const std::string &path)
{
    Guest_Report report;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        const size_t space = line.find(' ');
        const std::string tag = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (tag == "@@outcome")
            report.Outcome = rest;
        else if (tag == "@@message")
            report.Message = From_Hex(rest);
        else if (tag == "@@prj")
            report.Project += From_Hex(rest);
        else if (tag == "@@end")
            report.Ended = rest == std::to_string(report.Project.size());
        else if (tag == "@@driver")
            report.Driver = rest;
        else if (tag == "@@channel")
            report.Channel = From_Hex(rest);
        else if (tag == "@@error")
            report.Errors.push_back(rest);
    }
    return report;
}

std::string Field(const std::string &outcome, const std::string &key)
{
    const size_t at = outcome.find(key + "=");
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size() + 1;
    return outcome.substr(from, outcome.find(' ', from) - from);
}

// The dates a new project in the guest can carry: the guest's clock is QEMU's real-time clock
// in UTC with no time zone, and it saved its project shortly before this check, perhaps on the
// day before.
std::vector<std::string> Guest_Dates()
{
    std::vector<std::string> dates;
    const std::time_t now = std::time(nullptr);
    for (std::time_t moment : {now, now - 24 * 60 * 60}) {
        std::tm utc{};
        gmtime_r(&moment, &utc);
        dates.push_back(std::to_string(utc.tm_year + 1900) + "-" + std::to_string(utc.tm_mon + 1) + "-" +
                        std::to_string(utc.tm_mday));
    }
    return dates;
}

// The count is known once it was read.
std::string Expected_Announced(const Scenario &scenario)
{
    const bool count_read = scenario.Expected_Status != "Open_Failed" && scenario.Expected_Status != "Count_Failed";
    return std::to_string(count_read ? scenario.Count_Reply() : 0);
}

std::string Shown(const std::string &text)
{
    std::string shown;
    for (char c : text)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    return "\"" + shown + "\"";
}

class Findings {
public:
    void Compare(const std::string &what, const std::string &got, const std::string &expected)
    {
        if (got == expected)
            return;
        std::printf("%s: got %s, expected %s\n", what.c_str(), Shown(got).c_str(), Shown(expected).c_str());
        ++Count;
    }
    void Add(const std::string &text)
    {
        std::printf("%s\n", text.c_str());
        ++Count;
    }
    int Count = 0;
};

void Compare_Projects(Findings &findings, const std::string &got, const Scenario &scenario)
{
    const std::vector<std::string> dates = Guest_Dates();
    for (const std::string &date : dates)
        if (got == Expected_Project_File(scenario, date))
            return;
    const std::string expected = Expected_Project_File(scenario, dates.front());
    const auto [at, unused] = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    findings.Add("project file: " + std::to_string(got.size()) + " bytes, expected " + std::to_string(expected.size()) +
                 "; first difference at byte " + std::to_string(at - got.begin()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCENARIO CONSOLE_LOG\n", argv[0]);
        return 2;
    }
    Scenario scenario;
    if (!Load_Scenario_Or_Complain(argv[1], scenario))
        return 2;
    const Guest_Report report = Read_Report(argv[2]);
    Findings findings;
    for (const std::string &guest_error : report.Errors)
        findings.Add("guest: " + guest_error);
    if (report.Outcome.empty() || !report.Ended) {
        findings.Add("the guest reported no complete download");
        return 1;
    }
    findings.Compare("status", Field(report.Outcome, "status"), scenario.Expected_Status);
    findings.Compare("components added", Field(report.Outcome, "added"),
                     std::to_string(scenario.Kept_Records().size()));
    findings.Compare("record requests not sent", Field(report.Outcome, "skipped"),
                     std::to_string(scenario.Expected_Skipped));
    findings.Compare("records announced", Field(report.Outcome, "announced"), Expected_Announced(scenario));
    findings.Compare("message", report.Message, scenario.Expected_Message);
    if (scenario.Expected_Driver)
        findings.Compare("kernel driver on interface 0", report.Driver, *scenario.Expected_Driver);
    if (scenario.Expected_Channel)
        findings.Compare("channel's last message", report.Channel, *scenario.Expected_Channel);
    Compare_Projects(findings, report.Project, scenario);
    return findings.Count == 0 ? 0 : 1;
}
