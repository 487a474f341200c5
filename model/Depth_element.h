#pragma once

#include "model/S_string.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

class Project_File_Reader;

constexpr int Max_Points = 100;
// The allowed deviations of a new component and of every component the instrument sends.
constexpr int32_t Default_Positive_Limit = 8;
constexpr int32_t Default_Negative_Limit = -5;

// How far the reading of one component record got, for telling why a damaged record could not
// be read: the part being read, where it starts in the stream, and the reading count once read.
struct Record_Progress {
    enum Part { Name, Check_Date, Numbers, Reading_Count, Readings };
    Part At = Name;
    int64_t Start = 0;
    int32_t Count = 0;
};

// The thickness a reading may have to pass: from Lower to Upper, both included (empty when
// Lower > Upper). In 64 bits, so that no design thickness or limit overflows.
struct Allowed_Band {
    int64_t Lower = 0;
    int64_t Upper = 0;
};

// One tested component (构件) with its readings and the statistics derived from them.
class Depth_Element {
public:
    Depth_Element();
    virtual ~Depth_Element() = default;

    // Recomputes Max_Depth, Min_Depth, Avg_Depth, Pass_Flags and Pass_Points_Num.
    // With no readings nothing changes.
    void Compute_Statistics();

    // One component record of the project file. With progress, where the record failed is kept
    // there.
    bool Load_From_Stream(std::istream &in, Record_Progress *progress = nullptr);
    bool Load_From(Project_File_Reader &in, Record_Progress *progress = nullptr);
    // For the project's loader: a component made only to be read from a record at once, with
    // the construction values of fresh (a new component) but readings and flags left unfilled
    // until Load_New fills them, together with what the record stores. progress: where a record
    // that cannot be read failed.
    static std::unique_ptr<Depth_Element> Make_To_Load(const Depth_Element &fresh);
    bool Load_New(Project_File_Reader &in, Record_Progress &progress);
    bool Save_To_Stream(std::ostream &out) const;

    // The readings the component really holds: Points_Num is a public field that a damaged or
    // foreign record can set outside 0..Max_Points; every reader goes through this.
    int32_t Reading_Count() const;

    // A reading's deviation from the design thickness: reading minus Design_Depth, negative below it.
    int64_t Deviation(int32_t reading) const { return int64_t{reading} - Design_Depth; }
    // Design_Depth + Negative_Limit to Design_Depth + Positive_Limit: a reading passes when its
    // deviation lies within the limits, that is when it lies within this band.
    Allowed_Band Allowed_Thickness() const;

    S_String Name;
    S_String Check_Date;
    int32_t Positive_Limit = Default_Positive_Limit;
    int32_t Negative_Limit = Default_Negative_Limit;
    int32_t Design_Depth = 0;
    int32_t Max_Depth = 10;
    int32_t Min_Depth = 5;
    int32_t Avg_Depth = 0;
    int32_t Pass_Points_Num = 0;
    int32_t Points_Num = 0;
    int32_t Depths[Max_Points]; // zero in a new component
    uint8_t Pass_Flags[Max_Points];
    // Drawn as part of the second sample of the inspection batch (复检构件).
    bool Second_Sample = false;

    // The component's part of the inspection record, in UTF-8 and not limited to what code page
    // 936 can store; the project file keeps them in its extension block. Where it is (部位, at
    // most Largest_Location characters) and a remark of one or more lines (备注, at most
    // Largest_Remark characters).
    std::string Location;
    std::string Remark;
    // The members of its entry in the extension block that this program does not know, as read
    // (a JSON object's text, empty for none); written back with it.
    std::string Unknown_Fields;

private:
    struct Unfilled {};
    Depth_Element(const Depth_Element &fresh, Unfilled);
};

// The pass rate as the panel, the totals and the report show it: "%.2f%%" of passing over
// count, "0.00%" when there is nothing to count.
std::string Pass_Rate_Text(int64_t passing, int64_t count);
