#pragma once

#include "model/Acceptance_rule.h"
#include "model/Inspection_details.h"
#include "model/Work_beside.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Depth_Project;

// The payload of the project file's extension block: one UTF-8 JSON object,
//   {"components": [{"location": "…", "remark": "…"}, {}, …],
//    "project": {"testing_organisation": "…", "tester": "…", "reviewer": "…", "approver": "…",
//                "instrument_model": "…", "instrument_serial": "…",
//                "calibration_certificate": "…", "calibration_valid_until": "YYYY-MM-DD" or ""}}
// with one entry in "components" for each component record of the file, in their order; an
// empty field is left out of its entry. Members this program does not know, at the top, in
// "project" and in a component's entry, are kept with the project or the component and
// written back.
//
// A payload is taken whole or not at all: anything but the layout above (another JSON type for
// a known member, a text longer than its limit, a date that is none, another number of
// component entries, nesting deeper than Largest_Payload_Depth, text that is not JSON or not
// UTF-8) refuses it and fills in nothing.

// Characters (Unicode code points) at most.
inline constexpr std::size_t Largest_Location = 200;
inline constexpr std::size_t Largest_Remark = 2000;
inline constexpr std::size_t Largest_Detail_Text = 200; // each text of Inspection_Details
// Arrays and objects within each other, the top-level object included.
inline constexpr int Largest_Payload_Depth = 32;

// Whether the project holds anything for the payload: a component's field, an inspection detail
// other than its default, or a member kept unknown.
bool Holds_Extended_Data(const Depth_Project &project);

// Appends the payload of the project. Bytes that are not UTF-8 become U+FFFD and texts are cut
// to their limits, so that what is written always reads back.
void Append_Extension_Payload(std::string &out, const Depth_Project &project);

// What a payload gives one component.
struct Component_Fields {
    std::string Location;
    std::string Remark;
    bool Second_Sample = false;
    std::string Unknown_Fields; // as Depth_Element keeps them
};

// What a payload gives a project, read and not yet given to it.
struct Payload_Contents {
    Inspection_Details Details;
    Acceptance_Rule Rule = Default_Rule();
    std::string Unknown_Keys;         // as Extension_State keeps them
    std::string Unknown_Project_Keys; // as Extension_State keeps them
    // The components' fields in the order of their entries, in the pieces they were read in (a
    // large payload's runs are read on threads of their own), so that no piece is copied again.
    std::vector<std::vector<Component_Fields>> Component_Pieces;
};

// Reads a payload for that many components. False when it is refused, and why then tells the
// reason (UTF-8). The entries of a payload of at least two parts of smallest_part bytes are read
// on several threads, one part each, with the same outcome as one reading in turn.
bool Read_Extension_Payload(std::string_view payload, std::size_t components, Payload_Contents &contents,
                            std::string &why, std::size_t smallest_part = Smallest_Work_Beside);
// Gives the project what was read for its components from first on, which hold no fields yet (a
// load has just appended them); the contents are left empty.
void Give_Extension_Payload(Payload_Contents &contents, Depth_Project &project, std::size_t first);

// Read_Extension_Payload for the project's components from first on, then Give_Extension_Payload;
// a payload refused leaves the project as it was.
bool Take_Extension_Payload(std::string_view payload, Depth_Project &project, std::size_t first, std::string &why,
                            std::size_t smallest_part = Smallest_Work_Beside);
