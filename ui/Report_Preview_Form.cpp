/*
 * Lays out a prepared report as one scrollable column of pages, with a tool bar to page, zoom and
 * choose printing. Page size follows from paper size and zoom, and page positions, scroll ranges,
 * the current page and painting follow from page size, in unscrolled pixels. Painting fetches page
 * images from a small cache that renders what it lacks. The view signals scrolling and resizing;
 * the dialog answers by updating its page controls or refitting the zoom, and its actions call
 * back into the view.
 */
#include "ui/Report_Preview_Form.h"

#include "report/Depth_report.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Gap = 16;            // pixels around and between pages
constexpr std::size_t Keep = 6;    // rendered pages kept; a tall view shows about three
constexpr double Min_Zoom = 0.1, Max_Zoom = 4.0;
constexpr double Zoom_Step = 1.25;
const QColor Desk_Color(0x80, 0x88, 0x90);

} // namespace

// The page count is read once here, so the report's preview has to be prepared before, and the
// report must outlive the view.
Report_Preview_View::Report_Preview_View(Depth_Report &report, QWidget *parent)
    : QAbstractScrollArea(parent), Report(report), Pages(report.Preview_Page_Count())
{
    setObjectName(QStringLiteral("Preview_View"));
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    setFocusPolicy(Qt::StrongFocus);
}

QSize Report_Preview_View::Page_Size() const
{
    const QSizeF paper = Report.Paper_Size() * Pixels_Per_Mm * Zoom_Factor;
    return QSize(std::max(1, qRound(paper.width())), std::max(1, qRound(paper.height())));
}

// At zoom 1 an A4 page is 794 by 1123 pixels. In a viewport 900 wide it is centred at left = 53,
// and page 1 starts at 16 + 1139 = 1155. A page too wide for the view starts at the gap, so
// scrolling can reach its left edge.
QRect Report_Preview_View::Page_Rect(int index) const
{
    const QSize size = Page_Size();
    const int content_width = size.width() + 2 * Gap;
    const int left = content_width > viewport()->width() ? Gap : (viewport()->width() - size.width()) / 2;
    return QRect(QPoint(left, Gap + index * (size.height() + Gap)), size);
}

double Report_Preview_View::Fit_Width_Zoom() const
{
    const double paper = Report.Paper_Size().width() * Pixels_Per_Mm;
    // Room for a vertical scroll bar, whether it shows now or not, so fitting does not flip it.
    const int width = viewport()->width() - 2 * Gap - (verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width());
    // A viewport narrower than the margins gives a negative width, which the clamp turns into
    // Min_Zoom.
    return std::clamp(width / paper, Min_Zoom, Max_Zoom);
}

void Report_Preview_View::Set_Zoom(double zoom)
{
    zoom = std::clamp(zoom, Min_Zoom, Max_Zoom);
    if (zoom == Zoom_Factor)
        return;
    // Read before the zoom changes, as the scroll position only fits the old page size.
    const int page = Current_Page();
    Zoom_Factor = zoom;
    Kept.clear(); // pages of the old zoom
    // The ranges come before Show_Page, since setValue would cut the new position to the old
    // range.
    Update_Scroll_Bars();
    Show_Page(page);
    viewport()->update();
}

int Report_Preview_View::Current_Page() const
{
    if (Pages == 0)
        return -1;
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    const int step = Page_Size().height() + Gap;
    // The page number changes halfway through a gap: with a step of 1139, a middle of 1146 is
    // still page 0 and 1147 is page 1.
    return std::clamp((middle - Gap / 2) / step, 0, Pages - 1);
}

void Report_Preview_View::Show_Page(int index)
{
    if (Pages == 0)
        return;
    index = std::clamp(index, 0, Pages - 1);
    verticalScrollBar()->setValue(Page_Rect(index).top() - Gap);
}

void Report_Preview_View::Update_Scroll_Bars()
{
    const QSize size = Page_Size();
    // Counted in 64 bits, since many pages at a high zoom can exceed int. Three pages of 1123
    // pixels need 3 * 1139 + 16 = 3433, so a view 900 high scrolls up to 2533.
    const qint64 height = static_cast<qint64>(Pages) * (size.height() + Gap) + Gap;
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    vertical->setPageStep(viewport()->height());
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, size.width() + 2 * Gap - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
}

// The reference points into Kept and holds until the page is dropped by a later rendering or a
// zoom change.
const QImage &Report_Preview_View::Page_Image(int index)
{
    const auto found = std::find_if(Kept.begin(), Kept.end(),
                                    [&](const Kept_Page &kept) { return kept.Index == index && kept.Zoom == Zoom_Factor; });
    if (found != Kept.end()) {
        // splice moves the entry to the front without copying the image, which keeps the list in
        // order of use.
        Kept.splice(Kept.begin(), Kept, found);
        return Kept.front().Image;
    }
    const qreal ratio = devicePixelRatioF();
    // Rendered in device pixels: at a ratio of 1.5 a page 794 wide becomes 1191.
    QImage image(Page_Size() * ratio, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image's resolution gives the report's point sizes their size on screen.
    const double dots_per_mm = Pixels_Per_Mm * Zoom_Factor * ratio;
    image.setDotsPerMeterX(qRound(dots_per_mm * 1000));
    image.setDotsPerMeterY(qRound(dots_per_mm * 1000));
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Report.Render_Preview_Page(painter, index, dots_per_mm);
    }
    // Set only after painting, so that the painter worked in device pixels; from here drawImage
    // shows the image at its logical size.
    image.setDevicePixelRatio(ratio);
    ++Renders;
    // Dropping the least recently used page first keeps the list at Keep entries at most.
    if (Kept.size() >= Keep)
        Kept.pop_back();
    Kept.push_front({index, Zoom_Factor, std::move(image)});
    return Kept.front().Image;
}

void Report_Preview_View::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Desk_Color);
    if (Pages == 0)
        return;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect visible = event->rect().translated(scroll);
    const int step = Page_Size().height() + Gap;
    // For a top of 1150, in the gap below page 0, this still gives page 0; the intersects test
    // then skips it, so it is not rendered for nothing.
    const int first = std::clamp((visible.top() - Gap) / step, 0, Pages - 1);
    for (int index = first; index < Pages; ++index) {
        const QRect page = Page_Rect(index);
        if (page.top() > visible.bottom())
            break;
        if (!page.intersects(visible))
            continue;
        painter.drawImage(page.topLeft() - scroll, Page_Image(index));
    }
}

void Report_Preview_View::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Needed even if the handler of Resized refits, as Set_Zoom returns early when the zoom stays
    // the same.
    Update_Scroll_Bars();
    emit Resized();
}

void Report_Preview_View::scrollContentsBy(int, int)
{
    viewport()->update();
    const int current = Current_Page();
    if (current != Last_Current) {
        Last_Current = current;
        emit Current_Page_Changed(current);
    }
}

TReport_Preview_Form::TReport_Preview_Form(Depth_Report &report, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Report_Preview_Form"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 1000);

    Preview_View = new Report_Preview_View(report, this);
    Preview_Tool_Bar = new QToolBar(this);
    Preview_Tool_Bar->setObjectName(QStringLiteral("Preview_Tool_Bar"));
    First_Page_Act = Add_Action("First_Page_Act", QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home));
    Prior_Page_Act = Add_Action("Prior_Page_Act", QStringLiteral("上一页"), QKeySequence(Qt::Key_PageUp));
    Page_Edit = new QSpinBox(this);
    Page_Edit->setObjectName(QStringLiteral("Page_Edit"));
    Page_Edit->setAccessibleName(QStringLiteral("页码"));
    Page_Edit->setRange(1, std::max(1, Preview_View->Page_Count()));
    // Typing 12 must not jump to page 1 first: the value changes when the entry is finished.
    Page_Edit->setKeyboardTracking(false);
    Preview_Tool_Bar->addWidget(Page_Edit);
    Page_Count_Label = new QLabel(QStringLiteral(" 共 %1 页 ").arg(Preview_View->Page_Count()), this);
    Page_Count_Label->setObjectName(QStringLiteral("Page_Count_Label"));
    Preview_Tool_Bar->addWidget(Page_Count_Label);
    Next_Page_Act = Add_Action("Next_Page_Act", QStringLiteral("下一页"), QKeySequence(Qt::Key_PageDown));
    Last_Page_Act = Add_Action("Last_Page_Act", QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End));
    Preview_Tool_Bar->addSeparator();
    Zoom_Out_Act = Add_Action("Zoom_Out_Act", QStringLiteral("缩小"), QKeySequence::ZoomOut);
    Zoom_Label = new QLabel(this);
    Zoom_Label->setObjectName(QStringLiteral("Zoom_Label"));
    Zoom_Label->setMinimumWidth(48);
    Zoom_Label->setAlignment(Qt::AlignCenter);
    Preview_Tool_Bar->addWidget(Zoom_Label);
    Zoom_In_Act = Add_Action("Zoom_In_Act", QStringLiteral("放大"), QKeySequence::ZoomIn);
    Fit_Width_Act = Add_Action("Fit_Width_Act", QStringLiteral("适合宽度"), QKeySequence(Qt::CTRL | Qt::Key_0));
    Fit_Width_Act->setCheckable(true);
    Preview_Tool_Bar->addSeparator();
    Print_Act = Add_Action("Print_Act", QStringLiteral("打印..."), QKeySequence::Print);
    Close_Act = Add_Action("Close_Act", QStringLiteral("关闭"), QKeySequence());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Preview_Tool_Bar);
    layout->addWidget(Preview_View, 1);

    connect(First_Page_Act, &QAction::triggered, this, [this] { Preview_View->Show_Page(0); });
    connect(Prior_Page_Act, &QAction::triggered, this, [this] { Preview_View->Show_Page(Preview_View->Current_Page() - 1); });
    connect(Next_Page_Act, &QAction::triggered, this, [this] { Preview_View->Show_Page(Preview_View->Current_Page() + 1); });
    connect(Last_Page_Act, &QAction::triggered, this, [this] { Preview_View->Show_Page(Preview_View->Page_Count() - 1); });
    connect(Page_Edit, &QSpinBox::valueChanged, this, [this](int page) {
        if (Preview_View->Current_Page() != page - 1)
            Preview_View->Show_Page(page - 1);
    });
    connect(Preview_View, &Report_Preview_View::Current_Page_Changed, this, &TReport_Preview_Form::Show_Current_Page);
    connect(Zoom_In_Act, &QAction::triggered, this, [this] { Zoom_By(Zoom_Step); });
    connect(Zoom_Out_Act, &QAction::triggered, this, [this] { Zoom_By(1 / Zoom_Step); });
    // setChecked does not emit triggered, so Zoom_By can clear the check without running this.
    // Unchecking by hand keeps the zoom as it is.
    connect(Fit_Width_Act, &QAction::triggered, this, [this](bool on) {
        if (on)
            Preview_View->Set_Zoom(Preview_View->Fit_Width_Zoom());
        Show_Zoom();
    });
    // Fit to width follows the window's width until the user zooms.
    connect(Preview_View, &Report_Preview_View::Resized, this, [this] {
        if (Fit_Width_Act->isChecked())
            Preview_View->Set_Zoom(Preview_View->Fit_Width_Zoom());
        Show_Zoom();
    });
    connect(Print_Act, &QAction::triggered, this, [this] {
        Print_Was_Chosen = true;
        accept();
    });
    connect(Close_Act, &QAction::triggered, this, &QDialog::reject);
    // This only sets the mode; the zoom itself is fitted by the Resized handler at the next resize
    // event.
    Fit_Width_Act->setChecked(true);
    Show_Zoom();
    Show_Current_Page(0);
}

QAction *TReport_Preview_Form::Add_Action(const char *name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *action = Preview_Tool_Bar->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

void TReport_Preview_Form::Zoom_By(double factor)
{
    // Cleared first: a scroll bar that appears or goes with the new zoom resizes the viewport, and
    // the Resized handler would fit the width again.
    Fit_Width_Act->setChecked(false);
    Preview_View->Set_Zoom(Preview_View->Zoom() * factor);
    Show_Zoom();
}

void TReport_Preview_Form::Show_Zoom()
{
    Zoom_Label->setText(QStringLiteral("%1%").arg(qRound(Preview_View->Zoom() * 100)));
}

void TReport_Preview_Form::Show_Current_Page(int index)
{
    // The edit only follows the view here; its valueChanged must not scroll the view in turn.
    // Index 0 shows as 1, and with no pages all four page actions are disabled.
    const QSignalBlocker blocker(Page_Edit);
    Page_Edit->setValue(index + 1);
    const int pages = Preview_View->Page_Count();
    First_Page_Act->setEnabled(index > 0);
    Prior_Page_Act->setEnabled(index > 0);
    Next_Page_Act->setEnabled(index + 1 < pages);
    Last_Page_Act->setEnabled(index + 1 < pages);
}
