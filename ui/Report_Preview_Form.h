#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>

#include <list>

class Depth_Report;
class QAction;
class QLabel;
class QSpinBox;
class QToolBar;

// The pages of a prepared report, one below the other, of which only those in view are drawn:
// each is rendered from the report's layout when it comes into view, and only the last few
// rendered are kept, so memory does not grow with the report.
class Report_Preview_View : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit Report_Preview_View(Depth_Report &report, QWidget *parent = nullptr);

    int Page_Count() const { return Pages; }
    // Pixels a millimetre of paper takes on screen at zoom 1: the paper's real size at 96 dpi.
    static constexpr double Pixels_Per_Mm = 96.0 / 25.4;
    double Zoom() const { return Zoom_Factor; }
    void Set_Zoom(double zoom);
    // The zoom at which a page fills the view's width.
    double Fit_Width_Zoom() const;
    // The page (from 0) at the middle of the view; Show_Page scrolls its top into view.
    int Current_Page() const;
    void Show_Page(int index);
    // Pages rendered since the view was made, and pages kept now.
    int Rendered_Pages() const { return Renders; }
    int Kept_Pages() const { return static_cast<int>(Kept.size()); }
    // Where page index stands, in the view's content (unscrolled) pixels.
    QRect Page_Rect(int index) const;

signals:
    void Current_Page_Changed(int index);
    void Resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Kept_Page {
        int Index;
        double Zoom;
        QImage Image;
    };

    QSize Page_Size() const;
    const QImage &Page_Image(int index);
    void Update_Scroll_Bars();

    Depth_Report &Report;
    int Pages = 0;
    double Zoom_Factor = 1.0;
    int Renders = 0;
    int Last_Current = -1;
    std::list<Kept_Page> Kept; // most recently used first
};

// The report's own print preview: page navigation, zoom and fit-to-width (the zoom it opens at),
// and printing, which closes the preview and prints with the printer the user chooses.
class TReport_Preview_Form : public QDialog {
    Q_OBJECT
public:
    // report must have its preview prepared (Depth_Report::Prepare_Preview).
    explicit TReport_Preview_Form(Depth_Report &report, QWidget *parent = nullptr);

    // After the dialog closed: whether the user chose to print.
    bool Print_Chosen() const { return Print_Was_Chosen; }

private:
    Report_Preview_View *Preview_View = nullptr;
    QToolBar *Preview_Tool_Bar = nullptr;
    QAction *First_Page_Act = nullptr;
    QAction *Prior_Page_Act = nullptr;
    QAction *Next_Page_Act = nullptr;
    QAction *Last_Page_Act = nullptr;
    QSpinBox *Page_Edit = nullptr;
    QLabel *Page_Count_Label = nullptr;
    QAction *Zoom_Out_Act = nullptr;
    QAction *Zoom_In_Act = nullptr;
    QAction *Fit_Width_Act = nullptr;
    QLabel *Zoom_Label = nullptr;
    QAction *Print_Act = nullptr;
    QAction *Close_Act = nullptr;

    QAction *Add_Action(const char *name, const QString &caption, const QKeySequence &shortcut);
    void Zoom_By(double factor);
    void Show_Zoom();
    void Show_Current_Page(int index);

    bool Print_Was_Chosen = false;
};
