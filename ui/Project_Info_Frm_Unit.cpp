/*
 * Lets the user edit a project's texts on one page and its inspection details on another, in a
 * modal dialog. Edit_Project drives it: it loads the fields, runs the dialog and stores them back
 * only after 确定. Fields are found by position, so the tables, the edit arrays and the named
 * members must keep the same order. The text each line edit showed after loading is remembered, so
 * that an untouched one is not encoded again.
 */
#include "ui/Project_Info_Frm_Unit.h"

#include "ui/Accessible_names.h"
#include "model/Project_text_names.h"
#include "ui/S_date_edit.h"
#include "model/Extension_payload.h"
#include "model/Inspection_detail_names.h"
#include "ui/S_gbk_validator.h"
#include "ui/S_length_validator.h"
#include "text/S_text_codec.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <limits>

namespace {

// One project text's edit. The position in the table is the index passed to Depth_Project::Text,
// and the label's object name is made from Edit_Name.
struct Field {
    const char *Edit_Name;
    // Decides whether the edit goes into Date_Edits or Text_Edits; loading and storing then tell
    // the two kinds apart by whether Date_Edits has an entry at that index.
    bool Is_Date;
};

// In the order of the project texts; they fill the two columns row by row, left first.
const Field Fields[Depth_Project::Text_Count] = {
    {"Project_Name_Edit", false},
    {"Report_Serial_Edit", false},
    {"Agent_Edit", false},
    {"Report_Date_Edit", true},
    {"Constructor_Edit", false},
    {"Check_Date_Edit", true},
    {"Designer_Edit", false},
    {"Check_Reason_Edit", false},
    {"Supervisor_Edit", false},
    {"Check_Tool_Edit", false},
    {"Executer_Edit", false},
    {"Check_Basis_Edit", false},
};

// Six rows by two columns make room for twelve fields; a further text would need another row here.
constexpr int Row_Top[] = {21, 53, 85, 117, 149, 182};
constexpr int Column_Left[] = {85, 286};
constexpr int Edit_Width = 121;
constexpr int Edit_Height = 21;
constexpr int Label_Width = 76;
constexpr int Label_Gap = 2;
constexpr int Dialog_Width = 448;
constexpr int Dialog_Height = 292;
constexpr int Button_Top = Dialog_Height - 32;


// Even indexes are in the left column, odd ones in the right. Index 5 gives column 1 and row 2, so
// the edit is at 286, 85.
QRect Edit_Rect(int index)
{
    return {Column_Left[index % 2], Row_Top[index / 2], Edit_Width, Edit_Height};
}

// The label ends Label_Gap before its edit. In the right column it starts at 286 - 2 - 76 = 208,
// just clear of the left edits, which end at 85 + 121 = 206.
QRect Label_Rect(int index)
{
    const QRect edit = Edit_Rect(index);
    return {edit.left() - Label_Gap - Label_Width, edit.top(), Label_Width, Edit_Height};
}

} // namespace

TProject_Info_Frm::TProject_Info_Frm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Project_Info_Frm"));
    setWindowTitle(QStringLiteral("工程信息"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Dialog_Width, Dialog_Height);
    QFont dialog_font(QStringLiteral("Tahoma"));
    dialog_font.setStyleHint(QFont::SansSerif);
    // A size in pixels, like the fixed geometry of the fields, so that the text stays in
    // proportion to them.
    dialog_font.setPixelSize(11);
    setFont(dialog_font);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The tabs end at 4 + 250 = 254, six pixels above the buttons at 260.
    Pages->setGeometry(4, 4, Dialog_Width - 8, Button_Top - 10);
    auto *texts_page = new QWidget;
    texts_page->setObjectName(QStringLiteral("Texts_Page"));
    Pages->addTab(texts_page, QStringLiteral("工程信息"));
    Project_Info_Group = new QGroupBox(QStringLiteral("工程信息"), texts_page);
    Project_Info_Group->setObjectName(QStringLiteral("Project_Info_Group"));
    Project_Info_Group->setGeometry(4, 4, 425, 217);
    Create_Fields();
    Create_People_Page();
    Create_Buttons();
    Name_Controls(this);
}

// Index i picks the table entry, the caption, the rectangle and the array slot alike. Needs
// Project_Info_Group, the parent of what is made here.
void TProject_Info_Frm::Create_Fields()
{
    QWidget *previous = nullptr;
    for (int i = 0; i < Depth_Project::Text_Count; ++i) {
        QWidget *edit = nullptr;
        if (Fields[i].Is_Date) {
            Date_Edits[i] = new S_Date_Edit(Project_Info_Group);
            edit = Date_Edits[i];
        } else {
            Text_Edits[i] = new QLineEdit(Project_Info_Group);
            // A line edit holds 32767 characters unless told otherwise and would cut a longer
            // stored text while loading it.
            Text_Edits[i]->setMaxLength(std::numeric_limits<int>::max());
            Accept_Gbk_Only(Text_Edits[i]);
            edit = Text_Edits[i];
        }
        edit->setObjectName(QString::fromLatin1(Fields[i].Edit_Name));
        edit->setGeometry(Edit_Rect(i));
        auto *label = new QLabel(QString::fromUtf8(Project_Text_Names[static_cast<std::size_t>(i)]) + QStringLiteral("："),
                                 Project_Info_Group);
        label->setObjectName(QString::fromLatin1(Fields[i].Edit_Name).replace(QStringLiteral("_Edit"), QStringLiteral("_Label")));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(Label_Rect(i));
        label->setBuddy(edit);
        // Chaining each edit to the one before makes Tab follow the table across both kinds of
        // edit.
        if (previous)
            setTabOrder(previous, edit);
        previous = edit;
    }
    // The named members point at the same widgets as the arrays. The indexes repeat the order of
    // Fields, with dates at 3 and 5, so a change to the table must be made here too.
    Project_Name_Edit = Text_Edits[0];
    Report_Serial_Edit = Text_Edits[1];
    Agent_Edit = Text_Edits[2];
    Report_Date_Edit = Date_Edits[3];
    Constructor_Edit = Text_Edits[4];
    Check_Date_Edit = Date_Edits[5];
    Designer_Edit = Text_Edits[6];
    Check_Reason_Edit = Text_Edits[7];
    Supervisor_Edit = Text_Edits[8];
    Check_Tool_Edit = Text_Edits[9];
    Executer_Edit = Text_Edits[10];
    Check_Basis_Edit = Text_Edits[11];
}

// The edit is a child of People_Page, which must exist before this is called.
QLineEdit *TProject_Info_Frm::Detail_Edit(const char *name)
{
    auto *edit = new QLineEdit(People_Page);
    edit->setObjectName(QLatin1String(name) + QStringLiteral("_Edit"));
    // Any text: these are kept in UTF-8, not in the instrument's code page.
    Limit_Characters(edit, Largest_Detail_Text);
    return edit;
}

void TProject_Info_Frm::Create_People_Page()
{
    People_Page = new QWidget;
    People_Page->setObjectName(QStringLiteral("People_Page"));
    Pages->addTab(People_Page, QStringLiteral("人员与仪器"));
    auto *layout = new QFormLayout(People_Page);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (std::size_t i = 0; i < Detail_Edits.size(); ++i) {
        const Inspection_Detail_Text &detail = Inspection_Detail_Texts[i];
        QLineEdit *edit = Detail_Edit(detail.Name);
        // Each edit is kept with the pointer to the member it shows, so that Load_Details and
        // Store_Details walk the same pairs and need no list of their own.
        Detail_Edits[i] = {edit, detail.Member};
        layout->addRow(QString::fromUtf8(detail.Caption) + QStringLiteral("："), edit);
    }
    // These positions follow Inspection_Detail_Texts; reordering that table would make the names
    // point at other edits.
    Testing_Organisation_Edit = Detail_Edits[0].first;
    Tester_Edit = Detail_Edits[1].first;
    Reviewer_Edit = Detail_Edits[2].first;
    Approver_Edit = Detail_Edits[3].first;
    Instrument_Model_Edit = Detail_Edits[4].first;
    Instrument_Serial_Edit = Detail_Edits[5].first;
    Calibration_Certificate_Edit = Detail_Edits[6].first;

    Calibration_Valid_Until_Edit = new S_Date_Edit(People_Page);
    Calibration_Valid_Until_Edit->setObjectName(QLatin1String(Valid_Until_Name) + QStringLiteral("_Edit"));
    // The date may be left out; the edit then says so rather than "no valid date".
    Calibration_Valid_Until_Edit->setSpecialValueText(QStringLiteral("未填写"));
    Calibration_Clear_Btn = new QPushButton(QStringLiteral("清除"), People_Page);
    Calibration_Clear_Btn->setObjectName(QStringLiteral("Calibration_Clear_Btn"));
    // An auto-default button takes Enter from 确定 as soon as it has the focus.
    Calibration_Clear_Btn->setAutoDefault(false);
    connect(Calibration_Clear_Btn, &QPushButton::clicked, this,
            [this] { Calibration_Valid_Until_Edit->Set_Date_Text(std::string()); });
    auto *date_row = new QHBoxLayout;
    date_row->addWidget(Calibration_Valid_Until_Edit, 1);
    date_row->addWidget(Calibration_Clear_Btn);
    // The form layout sets a buddy itself only when the field is a widget. This field is a layout
    // of edit and button, so the label is made by hand.
    auto *date_label = new QLabel(QString::fromUtf8(Valid_Until_Caption) + QStringLiteral("："), People_Page);
    date_label->setBuddy(Calibration_Valid_Until_Edit);
    layout->addRow(date_label, date_row);
}

void TProject_Info_Frm::Create_Buttons()
{
    Ok_Btn = new QPushButton(QStringLiteral("确定"), this);
    Ok_Btn->setObjectName(QStringLiteral("Ok_Btn"));
    Ok_Btn->setGeometry(Dialog_Width - 164, Button_Top, 75, 25);
    Ok_Btn->setDefault(true);
    connect(Ok_Btn, &QPushButton::clicked, this, &TProject_Info_Frm::Ok_BtnClick);

    Cancel_Btn = new QPushButton(QStringLiteral("取消"), this);
    Cancel_Btn->setObjectName(QStringLiteral("Cancel_Btn"));
    // 确定 spans 284 to 359 and this one 365 to 440, which leaves a gap of six pixels and a margin
    // of eight.
    Cancel_Btn->setGeometry(Dialog_Width - 83, Button_Top, 75, 25);
    Cancel_Btn->setAutoDefault(false);
    connect(Cancel_Btn, &QPushButton::clicked, this, &TProject_Info_Frm::Cancel_BtnClick);

    // Check_Basis_Edit is the last of the project texts, so Create_Fields must have run before the
    // buttons are made.
    setTabOrder(Check_Basis_Edit, Ok_Btn);
    setTabOrder(Ok_Btn, Cancel_Btn);
}

// Returns true when the fields were stored, even if the user changed none of them. On false the
// project has not been touched.
bool TProject_Info_Frm::Edit_Project(Depth_Project &project)
{
    Load_From_Project(project);
    // Set before the dialog runs, so that closing the window, which calls neither button's
    // handler, counts as cancelling.
    Cancelled = true;
    // The dialog can be run again, and would otherwise open on the page left last.
    Pages->setCurrentIndex(0);
    Project_Name_Edit->setFocus();
    exec();
    if (Cancelled)
        return false;
    Store_To_Project(project);
    return true;
}

void TProject_Info_Frm::Load_From_Project(const Depth_Project &project)
{
    for (int i = 0; i < Depth_Project::Text_Count; ++i) {
        const std::string &text = project.Text(i).str();
        if (Date_Edits[i]) {
            // An unreadable date is shown as such and written back unless the user picks one.
            Date_Edits[i]->Set_Date_Text(text);
            continue;
        }
        Text_Edits[i]->setText(Gbk_To_QString(text));
        // Read back from the edit rather than taken from the decoded string, so that
        // Store_To_Project compares with what the edit really held.
        Loaded_Texts[i] = Text_Edits[i]->text();
    }
    Load_Details(project);
}

void TProject_Info_Frm::Load_Details(const Depth_Project &project)
{
    // A block that could not be read is written back as it was: its fields are not to change.
    const bool read_only = project.Extension.Read_Only();
    const Inspection_Details &details = project.Details;
    for (const auto &[edit, member] : Detail_Edits) {
        edit->setText(QString::fromStdString(details.*member));
        edit->setReadOnly(read_only);
    }
    Calibration_Valid_Until_Edit->Set_Date_Text(Valid_Until_Text(details));
    Calibration_Valid_Until_Edit->setReadOnly(read_only);
    Calibration_Clear_Btn->setEnabled(!read_only);
}

void TProject_Info_Frm::Store_Details(Depth_Project &project) const
{
    // The same condition that made the fields read-only in Load_Details; the details stay as they
    // were.
    if (project.Extension.Read_Only())
        return;
    Inspection_Details &details = project.Details;
    for (const auto &[edit, member] : Detail_Edits)
        details.*member = edit->text().toStdString();
    Civil_Date until;
    // Text that does not parse as a date leaves the project without a validity date, so a cleared
    // edit removes the earlier one.
    if (Parse_Short_Date(Calibration_Valid_Until_Edit->Date_Text(), until))
        details.Calibration_Valid_Until = until;
    else
        details.Calibration_Valid_Until.reset();
}

// Date texts are written back each time, line texts only when they differ from what was loaded and
// can be encoded.
void TProject_Info_Frm::Store_To_Project(Depth_Project &project) const
{
    for (int i = 0; i < Depth_Project::Text_Count; ++i) {
        if (Date_Edits[i]) {
            project.Text(i) = Date_Edits[i]->Date_Text();
            continue;
        }
        const QString text = Text_Edits[i]->text();
        // A text whose bytes do not all decode cannot be shown as stored; untouched, it keeps them.
        if (text == Loaded_Texts[i])
            continue;
        bool ok = false;
        const std::string bytes = QString_To_Gbk(text, &ok);
        // A text that cannot be encoded in full is not stored, and the project keeps its earlier
        // bytes.
        if (ok)
            project.Text(i) = bytes;
    }
    Store_Details(project);
}

void TProject_Info_Frm::Ok_BtnClick()
{
    // Edit_Project decides by this flag, not by the result of exec.
    Cancelled = false;
    accept();
}

void TProject_Info_Frm::Cancel_BtnClick()
{
    Cancelled = true;
    reject();
}

void TProject_Info_Frm::keyPressEvent(QKeyEvent *event)
{
    // Escape does not dismiss the dialog: typed texts are left only by 取消 or the close button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // The base class handles the other keys, among them Enter, which presses the default button.
    QDialog::keyPressEvent(event);
}
