#include "S_report_layout.h"

namespace {

constexpr double Tolerance = 1e-6; // mm; bands that fill the page exactly still fit

class Page_Flow {
public:
    explicit Page_Flow(const S_Report_Template &layout)
        : Layout(layout), Bottom(layout.Body_Height() - Height(Report_Band_Kind::Page_Footer))
    {
        New_Page();
    }

    double Height(Report_Band_Kind kind) const
    {
        const Report_Band &band = Layout.Band(kind);
        return band.Present ? band.Height : 0;
    }

    bool Fits(double height) const { return Y + height <= Bottom + Tolerance; }
    bool Fresh() const { return Pages.back().Bands.empty(); }

    void New_Page()
    {
        Pages.emplace_back();
        Y = Height(Report_Band_Kind::Page_Header);
    }

    // Starts a new page unless height fits on this one or this one is still empty.
    void Make_Room(double height)
    {
        if (!Fits(height) && !Fresh())
            New_Page();
    }

    void Place(Report_Band_Kind kind, int group, int record = -1)
    {
        if (!Layout.Band(kind).Present)
            return;
        Report_Page &page = Pages.back();
        page.Bands.push_back({kind, Y, group, record});
        if (page.Group < 0)
            page.Group = group;
        Y += Height(kind);
    }

    std::vector<Report_Page> Take() { return std::move(Pages); }

private:
    const S_Report_Template &Layout;
    double Bottom;
    double Y = 0;
    std::vector<Report_Page> Pages;
};

void Place_Group(Page_Flow &flow, const Report_Group &group, int index)
{
    using Kind = Report_Band_Kind;
    const double detail = flow.Height(Kind::Detail);
    flow.Make_Room(flow.Height(Kind::Group_Header) + flow.Height(Kind::Column_Header) +
                   (group.Record_Count > 0 ? detail : 0));
    flow.Place(Kind::Group_Header, index);
    flow.Place(Kind::Column_Header, index);
    for (int i = 0; i < group.Record_Count; ++i) {
        if (!flow.Fits(detail) && !flow.Fresh()) {
            flow.New_Page();
            flow.Place(Kind::Column_Header, index);
        }
        flow.Place(Kind::Detail, index, group.First_Record + i);
    }
    flow.Make_Room(flow.Height(Kind::Group_Footer));
    flow.Place(Kind::Group_Footer, index);
}

} // namespace

std::vector<Report_Page> Layout_Report_Pages(const S_Report_Template &layout, const Report_Data &data)
{
    Page_Flow flow(layout);
    const int groups = static_cast<int>(data.Groups.size());
    flow.Place(Report_Band_Kind::Report_Header, groups > 0 ? 0 : -1);
    for (int g = 0; g < groups; ++g)
        Place_Group(flow, data.Groups[g], g);
    flow.Make_Room(flow.Height(Report_Band_Kind::Report_Footer));
    flow.Place(Report_Band_Kind::Report_Footer, groups - 1);
    return flow.Take();
}
