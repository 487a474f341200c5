#pragma once

#include "report/S_grid_report.h"
#include "report/S_report_template.h"

#include <cstdint>
#include <vector>

// A band put on a page: Top is millimetres below the top margin. Group says whose values the band
// shows (-1: none); Record is the detail's record within its group, or the summary row (-1: none).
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

// Breaks the report into pages from the number of summary rows and each group's record count.
// The report header comes first, then the summary (its header, one row per summary row, its
// footer), then the groups, then the report footer. A group header starts a page when it would not
// fit together with the column header and the group's first record, and a summary header when it
// would not fit with the first row; a page that the rows continue on repeats their header, and a
// group footer that does not fit below its group's last record begins the next page below the
// group's continuation band, which names the group there. A band
// that does not fit even on an empty page is put there anyway, so the layout always ends.
// Only where each page starts is kept (a few bytes a page); a page's bands are laid out again when
// it is asked for, the same way.
class Report_Layout {
public:
    Report_Layout(const S_Report_Template &layout, const Report_Data &data);

    int Count() const { return static_cast<int>(Starts.size()); }
    // Page 0 .. Count() - 1.
    Report_Page Page(int index) const;

    // Where the flow stands at the start of a page.
    struct Position {
        uint8_t Step = 0;
        bool Repeat = false; // the page starts with the band of what it continues (see above)
        int32_t Group = 0;
        int32_t Row = 0;
    };

private:
    const S_Report_Template &Layout;
    const Report_Data &Data;
    std::vector<Position> Starts;
};
