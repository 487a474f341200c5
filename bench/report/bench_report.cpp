// The report PDF of 1,000, 10,000 and 100,000 components of 100 readings, against a bare
// QPdfWriter baseline measured in the same run.
//
// Baseline (the same kind of work): the 1,000-component report fed and laid out by the report
// engine, timed, as the export does it, and its pages then drawn by a plain painter with one
// drawText call per text and one drawLine call per line or border edge, into the same PDF
// writer: the bands and values come from the same layout, the chart is drawn as the same number
// of lines and labels. Its time per page is what a report page may cost at most.
// Figures: time per page as a ratio to the baseline (goal <= 1), pages a second, per-record time
// at 100,000 components against 1,000 (goal <= 1.2, both measured after a warm-up run that loads
// the fonts), and the process's peak memory after each size (goal < 150 MB at 100,000).
#include "model/Depth_project.h"
#include "report/Depth_report.h"
#include "report/S_grid_report.h"
#include "report/S_report_layout.h"
#include "text/S_text_codec.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

const std::string Template_File = std::string(TK360R_SOURCE_DIR) + "/report/Depth_Report.grf";

QString Output_File(const std::string &name)
{
    return QDir::temp().filePath(QStringLiteral("tk360r_bench_%1_%2.pdf").arg(QString::fromStdString(name)).arg(getpid()));
}

void Fill(Depth_Project &project, int components)
{
    for (int t = 0; t < Depth_Project::Text_Count; ++t)
        project.Text(t) = QString_To_Gbk(QStringLiteral("城南污水处理厂二期工程 %1").arg(t));
    for (int c = 0; c < components; ++c) {
        Depth_Element &element = *project.Add_Element();
        element.Name = QString_To_Gbk(QStringLiteral("%1号池 顶板").arg(c + 1));
        element.Check_Date = "2026-12-18";
        element.Design_Depth = 120;
        element.Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[i] = 112 + (i * 7 + c) % 19;
        element.Compute_Statistics();
    }
}

struct Figures {
    double Seconds = 0;
    int Records = 0;
    int Pages = 0;
    double Peak_MB = 0;
};
std::map<std::string, Figures> Measured;

double Peak_MB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double Seconds_Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Report_Pdf(benchmark::State &state, std::string name, int components)
{
    Depth_Project project;
    Fill(project, components);
    Depth_Report report(project);
    if (!report.Load_Template(Template_File)) {
        state.SkipWithError("template not loaded");
        return;
    }
    const QString file = Output_File(name);
    Figures &figures = Measured[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!report.Export_Pdf(file))
            state.SkipWithError("PDF not written");
        figures.Seconds += Seconds_Since(start);
    }
    figures.Seconds /= static_cast<double>(state.iterations());
    figures.Records = components * Max_Points;
    figures.Pages = report.Depth_Grid_Report().Page_Count();
    figures.Peak_MB = Peak_MB();
    state.counters["pages"] = figures.Pages;
    state.counters["pages_per_s"] = figures.Pages / figures.Seconds;
    state.counters["us_per_record"] = figures.Seconds * 1e6 / figures.Records;
    state.counters["peak_MB"] = figures.Peak_MB;
    QFile::remove(file);
}

// Draws the pages of a laid-out report as a bare PDF writer would: plain calls, no caching.
class Plain_Painter {
public:
    Plain_Painter(S_Grid_Report &engine, QPainter &painter, double dots_per_mm)
        : Engine(engine), Layout(engine.Template()), Painter(painter), Scale(dots_per_mm)
    {
        Font.setFamily(QStringLiteral("WenQuanYi Micro Hei"));
    }

    void Page(const Report_Page &page, int number, int count)
    {
        Band({Report_Band_Kind::Page_Header, 0, page.Group, -1}, number, count);
        for (const Placed_Band &band : page.Bands)
            Band(band, number, count);
        const double footer = Layout.Body_Height() - Layout.Band(Report_Band_Kind::Page_Footer).Height;
        Band({Report_Band_Kind::Page_Footer, footer, page.Group, -1}, number, count);
    }

private:
    void Band(const Placed_Band &band, int number, int count)
    {
        using Kind = Report_Band_Kind;
        const bool summary = band.Kind == Kind::Summary || band.Kind == Kind::Summary_Header || band.Kind == Kind::Summary_Footer;
        Engine.Seek_Record(summary ? -1 : band.Group, band.Kind == Kind::Detail ? band.Record : band.Group < 0 ? -1 : 0);
        if (summary)
            Engine.Seek_Summary(band.Kind == Kind::Summary ? band.Record : -1);
        else
            Engine.Seek_Group(band.Group);
        const QPointF origin(Layout.Margins.left(), Layout.Margins.top() + band.Top);
        for (const Report_Item &item : Layout.Band(band.Kind).Items) {
            const QRectF rect = Device(item.Rect.translated(origin));
            switch (item.Type) {
            case Report_Item::Kind::Line:
                Pen(item.Pen_Width);
                Painter.drawLine((origin + item.From) * Scale, (origin + item.To) * Scale);
                break;
            case Report_Item::Kind::Box: Edges(rect, item.Pen_Width); break;
            case Report_Item::Kind::Chart: Chart(rect); break;
            case Report_Item::Kind::Text:
                if (item.Border)
                    Edges(rect, item.Pen_Width);
                Font.setPointSizeF(item.Font_Size > 0 ? item.Font_Size : Layout.Font_Size);
                Font.setBold(item.Bold);
                Painter.setFont(Font);
                Painter.drawText(rect, int(item.Align) | (item.Wrap ? Qt::TextWordWrap : 0), Text(item, number, count));
                break;
            }
        }
    }

    QString Text(const Report_Item &item, int number, int count) const
    {
        QString text;
        for (const Report_Text_Piece &piece : item.Pieces) {
            switch (piece.Type) {
            case Report_Text_Piece::Kind::Literal: text += piece.Text; break;
            case Report_Text_Piece::Kind::Field: text += Report_Value_Text(Engine.Value(piece.Index)); break;
            case Report_Text_Piece::Kind::Parameter: text += Engine.Parameter_Value(piece.Index); break;
            case Report_Text_Piece::Kind::Page_Number: text += QString::number(number); break;
            case Report_Text_Piece::Kind::Page_Count: text += QString::number(count); break;
            }
        }
        return text;
    }

    // As many lines and labels as the chart of a component of 100 readings draws: the polyline,
    // two strokes per cross, four marks, the frame and 85 ticks; 17 labels and two titles.
    void Chart(const QRectF &rect)
    {
        Pen(0.25);
        const double step = rect.width() / 110;
        for (int i = 0; i < 99 + 200 + 4 + 4 + 85; ++i)
            Painter.drawLine(QPointF(rect.left() + (i % 110) * step, rect.top()), QPointF(rect.left() + (i % 110) * step, rect.bottom()));
        Font.setPointSizeF(7);
        Font.setBold(false);
        Painter.setFont(Font);
        for (int i = 0; i < 19; ++i)
            Painter.drawText(QPointF(rect.left() + i * 10 * step, rect.bottom()), QString::number(110 + i * 5));
    }

    void Edges(const QRectF &rect, double width)
    {
        Pen(width);
        Painter.drawLine(rect.topLeft(), rect.topRight());
        Painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        Painter.drawLine(rect.topLeft(), rect.bottomLeft());
        Painter.drawLine(rect.topRight(), rect.bottomRight());
    }

    void Pen(double width)
    {
        if (width != Pen_Width)
            Painter.setPen(QPen(Qt::black, width * Scale));
        Pen_Width = width;
    }

    QRectF Device(const QRectF &mm) const { return QRectF(mm.topLeft() * Scale, mm.size() * Scale); }

    S_Grid_Report &Engine;
    const S_Report_Template &Layout;
    QPainter &Painter;
    double Scale;
    QFont Font;
    double Pen_Width = -1;
};

void BM_Plain_Pdf_Baseline(benchmark::State &state, int components)
{
    Depth_Project project;
    Fill(project, components);
    Depth_Report report(project);
    if (!report.Load_Template(Template_File)) {
        state.SkipWithError("template not loaded");
        return;
    }
    S_Grid_Report &engine = report.Depth_Grid_Report();
    const QString file = Output_File("plain");
    Figures &figures = Measured["plain"];
    for (auto _ : state) {
        const auto fed = std::chrono::steady_clock::now();
        if (!report.Prepare_Preview()) // feeds the report and lays its pages out
            state.SkipWithError("report not laid out");
        figures.Seconds += Seconds_Since(fed);
        // The same pages again for the plain painter; their layout was timed just above.
        const Report_Layout layout(engine.Template(), engine.Data());
        figures.Pages = layout.Count();
        const auto start = std::chrono::steady_clock::now();
        QPdfWriter writer(file);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(engine.Template().Page_Size, engine.Template().Orientation, QMarginsF()));
        QPainter painter(&writer);
        Plain_Painter plain(engine, painter, writer.logicalDpiX() / 25.4);
        for (int p = 0; p < layout.Count(); ++p) {
            if (p > 0)
                writer.newPage();
            plain.Page(layout.Page(p), p + 1, layout.Count());
        }
        painter.end();
        figures.Seconds += Seconds_Since(start);
    }
    figures.Seconds /= static_cast<double>(state.iterations());
    state.counters["pages_per_s"] = figures.Pages / figures.Seconds;
    QFile::remove(file);
}

void Print_Summary()
{
    const Figures &plain = Measured["plain"];
    const Figures &small = Measured["1000"];
    if (plain.Pages == 0 || small.Pages == 0)
        return;
    const double plain_per_page = plain.Seconds / plain.Pages;
    std::printf("\nbaseline (fed and laid out by the engine, drawn by a bare QPdfWriter with plain calls): %d pages, "
                "%.0f pages/s\n",
                plain.Pages, plain.Pages / plain.Seconds);
    for (const char *name : {"1000", "10000", "100000"}) {
        const Figures &f = Measured[name];
        if (f.Pages == 0)
            continue;
        std::printf("%6s components x 100: %7d pages in %7.2f s, %5.0f pages/s, time per page %.2f x the baseline "
                    "(goal <= 1), %.2f us a record, peak memory %.1f MB\n",
                    name, f.Pages, f.Seconds, f.Pages / f.Seconds, f.Seconds / f.Pages / plain_per_page,
                    f.Seconds * 1e6 / f.Records, f.Peak_MB);
    }
    const Figures &large = Measured["100000"];
    if (large.Records > 0)
        std::printf("per-record time, 100,000 against 1,000 components: ratio %.2f (goal <= 1.2); peak %.1f MB "
                    "(goal < 150)\n",
                    (large.Seconds / large.Records) / (small.Seconds / small.Records), large.Peak_MB);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Fonts and the PDF writer's start-up, before anything is timed.
    benchmark::RegisterBenchmark("Warm_Up", BM_Report_Pdf, "warm", 10)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Plain_Pdf_Baseline/1000x100", BM_Plain_Pdf_Baseline, 1000)
        ->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Report_Pdf/1000x100", BM_Report_Pdf, "1000", 1000)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Report_Pdf/10000x100", BM_Report_Pdf, "10000", 10000)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Report_Pdf/100000x100", BM_Report_Pdf, "100000", 100000)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Print_Summary();
    return 0;
}
