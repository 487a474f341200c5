#include "report/S_report_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using Kind = Report_Band_Kind;
using Position = Report_Layout::Position;

constexpr double Tolerance = 1e-6; // mm; bands that fill the page exactly still fit

enum Step : uint8_t {
    Report_Header,
    Summary_Header,
    Summary_Rows,
    Summary_Footer,
    Group_Header,
    Group_Rows,
    Group_Footer,
    Report_Footer,
    End
};

// Walks the report from a position, placing bands page after page. Counting, it notes where each
// page starts and places rows by the pageful; laying out one page, it keeps that page's bands and
// stops where the next page would start. Both take the same decisions from the same arithmetic.
class Flow {
public:
    Flow(const S_Report_Template &layout, const Report_Data &data, std::vector<Position> *starts, Report_Page *page)
        : Layout(layout), Data(data), Starts(starts), Page(page),
          Bottom(layout.Body_Height() - Height(Kind::Page_Footer))
    {
    }

    void Run(Position at)
    {
        if (!Begin_Page(at))
            return;
        if (at.Repeat)
            Place_Repeated(at);
        while (at.Step != End)
            if (!Advance(at))
                return;
    }

private:
    bool Present(Kind kind) const { return Layout.Band(kind).Present; }
    double Height(Kind kind) const { return Present(kind) ? Layout.Band(kind).Height : 0; }
    bool Fits(double height) const { return Y + height <= Bottom + Tolerance; }
    int Groups() const { return static_cast<int>(Data.Groups.size()); }

    // False when laying out one page and this would start the next.
    bool Begin_Page(const Position &at)
    {
        if (Page && Started)
            return false;
        Started = true;
        if (Starts)
            Starts->push_back(at);
        Y = Height(Kind::Page_Header);
        Used = false;
        return true;
    }

    // Starts a new page at `at` unless height fits on this one or this one is still empty.
    bool Make_Room(double height, const Position &at) { return Fits(height) || !Used || Begin_Page(at); }

    // Starts the next page going on with `at`: it begins with the band that names what it
    // continues. False when laying out one page.
    bool Continue_On_Next_Page(Position at)
    {
        at.Repeat = true;
        if (!Begin_Page(at))
            return false;
        Place_Repeated(at);
        return true;
    }

    // The summary's rows repeat their header, a group's rows their column header, and a group's
    // footer has the group's continuation band above it.
    void Place_Repeated(const Position &at)
    {
        switch (at.Step) {
        case Summary_Rows: Place_Repeated(Kind::Summary_Header, -1); return;
        case Group_Rows: Place_Repeated(Kind::Column_Header, at.Group); return;
        case Group_Footer: Place_Repeated(Kind::Group_Continued, at.Group); return;
        default: return;
        }
    }

    void Place(Kind kind, int group, int record = -1)
    {
        if (!Present(kind))
            return;
        Keep(kind, Y, group, record);
        Y += Height(kind);
        Used = true;
    }

    // A band repeated at the top of a page: the page still counts as empty, so at least one row
    // or band of what it continues follows it.
    void Place_Repeated(Kind kind, int group)
    {
        if (!Present(kind))
            return;
        Keep(kind, Y, group, -1);
        Y += Height(kind);
    }

    void Keep(Kind kind, double top, int group, int record)
    {
        if (!Page)
            return;
        Page->Bands.push_back({kind, top, group, record});
        if (Page->Bands.size() == 1)
            Page->Group = group;
    }

    // How many rows of height fit below Y.
    int Fitting(double height) const
    {
        const double room = Bottom + Tolerance - Y;
        if (room < height)
            return 0;
        return static_cast<int>(std::min<double>(std::floor(room / height), INT_MAX));
    }

    // The rows of at.Step from at.Row to count, by the pageful; false when the page is over.
    bool Rows(Position &at, Kind kind, int count, int group)
    {
        const double height = Height(kind);
        if (!Present(kind)) {
            at.Row = count;
            return true;
        }
        while (at.Row < count) {
            int fit = height > 0 ? Fitting(height) : INT_MAX;
            if (fit == 0 && Used) {
                if (!Continue_On_Next_Page(at))
                    return false;
                fit = Fitting(height);
            }
            const int rows = std::min(std::max(fit, 1), count - at.Row);
            if (Page)
                for (int r = 0; r < rows; ++r)
                    Keep(kind, Y + r * height, group, at.Row + r);
            Y += rows * height;
            Used = true;
            at.Row += rows;
        }
        return true;
    }

    // One step of the report; false when the page is over.
    bool Advance(Position &at)
    {
        switch (at.Step) {
        case Report_Header: return Report_Header_Step(at);
        case Summary_Header: return Summary_Header_Step(at);
        case Summary_Rows: return Rows(at, Kind::Summary, Data.Summary_Rows, -1) && Go_To(at, Summary_Footer);
        case Summary_Footer: return Summary_Footer_Step(at);
        case Group_Header: return Group_Header_Step(at);
        case Group_Rows:
            return Rows(at, Kind::Detail, Data.Groups[at.Group].Record_Count, at.Group) &&
                   Go_To(at, Group_Footer, at.Group);
        case Group_Footer: return Group_Footer_Step(at);
        case Report_Footer: return Report_Footer_Step(at);
        default: return Go_To(at, End);
        }
    }

    // Moves on to the start of step.
    static bool Go_To(Position &at, Step step, int32_t group = 0)
    {
        at = {step, false, group, 0};
        return true;
    }

    bool Report_Header_Step(Position &at)
    {
        Place(Kind::Report_Header, -1);
        return Go_To(at, Summary_Header);
    }

    // The header is kept with the first row, or with the footer when there are no rows.
    bool Summary_Header_Step(Position &at)
    {
        if (!Present(Kind::Summary_Header) && !Present(Kind::Summary) && !Present(Kind::Summary_Footer))
            return Go_To(at, Group_Header);
        const double first = Data.Summary_Rows > 0 ? Height(Kind::Summary) : Height(Kind::Summary_Footer);
        if (!Make_Room(Height(Kind::Summary_Header) + first, at))
            return false;
        Place(Kind::Summary_Header, -1);
        return Go_To(at, Summary_Rows);
    }

    bool Summary_Footer_Step(Position &at)
    {
        if (!Make_Room(Height(Kind::Summary_Footer), at))
            return false;
        Place(Kind::Summary_Footer, -1);
        return Go_To(at, Group_Header);
    }

    // The group header is kept with the column header and the group's first record.
    bool Group_Header_Step(Position &at)
    {
        if (at.Group >= Groups())
            return Go_To(at, Report_Footer);
        const bool records = Data.Groups[at.Group].Record_Count > 0;
        const double first = Height(Kind::Column_Header) + (records ? Height(Kind::Detail) : 0);
        if (!Make_Room(Height(Kind::Group_Header) + first, at))
            return false;
        Place(Kind::Group_Header, at.Group);
        Place(Kind::Column_Header, at.Group);
        return Go_To(at, Group_Rows, at.Group);
    }

    // A footer that does not fit goes on the next page, below the band that names its group.
    bool Group_Footer_Step(Position &at)
    {
        if (!Present(Kind::Group_Footer))
            return Go_To(at, Group_Header, at.Group + 1);
        if (!Fits(Height(Kind::Group_Footer)) && Used && !Continue_On_Next_Page(at))
            return false;
        Place(Kind::Group_Footer, at.Group);
        return Go_To(at, Group_Header, at.Group + 1);
    }

    bool Report_Footer_Step(Position &at)
    {
        if (!Make_Room(Height(Kind::Report_Footer), at))
            return false;
        Place(Kind::Report_Footer, Groups() - 1);
        return Go_To(at, End);
    }

    const S_Report_Template &Layout;
    const Report_Data &Data;
    std::vector<Position> *Starts;
    Report_Page *Page;
    double Bottom;
    double Y = 0;
    bool Used = false;
    bool Started = false;
};

} // namespace

Report_Layout::Report_Layout(const S_Report_Template &layout, const Report_Data &data) : Layout(layout), Data(data)
{
    Flow(layout, data, &Starts, nullptr).Run(Position{});
}

Report_Page Report_Layout::Page(int index) const
{
    Report_Page page;
    if (index < 0 || index >= Count())
        return page;
    Flow(Layout, Data, nullptr, &page).Run(Starts[index]);
    if (page.Bands.empty()) // only page bands: they show the group the page starts in
        page.Group = Starts[index].Step >= Group_Header && Starts[index].Step <= Group_Footer ? Starts[index].Group : -1;
    return page;
}
