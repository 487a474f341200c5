#pragma once

#include "S_grid_report.h"
#include "S_report_template.h"

#include <vector>

// A band put on a page: Top is millimetres below the top margin. Group and Record say whose
// values the band shows (-1: none).
struct Placed_Band {
    Report_Band_Kind Kind = Report_Band_Kind::Detail;
    double Top = 0;
    int Group = -1;
    int Record = -1;
};

// The bands of one page besides its page header and footer, which are drawn at the top and
// bottom of every page with the values of the page's first group.
struct Report_Page {
    std::vector<Placed_Band> Bands;
    int Group = -1;
};

// Breaks the collected records into pages. A group header starts a page when it would not fit
// together with the column header and the group's first record; a page the group continues on
// repeats the column header. A band that does not fit even on an empty page is put there anyway,
// so the layout always ends.
std::vector<Report_Page> Layout_Report_Pages(const S_Report_Template &layout, const Report_Data &data);
