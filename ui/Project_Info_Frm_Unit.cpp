#include "Project_Info_Frm_Unit.h"

#include "Accessible_names.h"
#include "Project_text_names.h"
#include "S_date_edit.h"
#include "S_gbk_validator.h"
#include "S_text_codec.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace {

struct Field {
    const char *Edit_Name;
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

constexpr int Row_Top[] = {21, 53, 85, 117, 149, 182};
constexpr int Column_Left[] = {85, 286};
constexpr int Edit_Width = 121;
constexpr int Edit_Height = 21;
constexpr int Label_Width = 76;
constexpr int Label_Gap = 2;

QRect Edit_Rect(int index)
{
    return {Column_Left[index % 2], Row_Top[index / 2], Edit_Width, Edit_Height};
}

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
    setFixedSize(440, 260);
    QFont dialog_font(QStringLiteral("Tahoma"));
    dialog_font.setStyleHint(QFont::SansSerif);
    dialog_font.setPixelSize(11);
    setFont(dialog_font);

    Project_Info_Group = new QGroupBox(QStringLiteral("工程信息"), this);
    Project_Info_Group->setObjectName(QStringLiteral("Project_Info_Group"));
    Project_Info_Group->setGeometry(7, 4, 425, 217);
    Create_Fields();
    Create_Buttons();
    Name_Controls(this);
}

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
        if (previous)
            setTabOrder(previous, edit);
        previous = edit;
    }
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

void TProject_Info_Frm::Create_Buttons()
{
    Ok_Btn = new QPushButton(QStringLiteral("确定"), this);
    Ok_Btn->setObjectName(QStringLiteral("Ok_Btn"));
    Ok_Btn->setGeometry(276, 228, 75, 25);
    Ok_Btn->setDefault(true);
    connect(Ok_Btn, &QPushButton::clicked, this, &TProject_Info_Frm::Ok_BtnClick);

    Cancel_Btn = new QPushButton(QStringLiteral("取消"), this);
    Cancel_Btn->setObjectName(QStringLiteral("Cancel_Btn"));
    Cancel_Btn->setGeometry(357, 228, 75, 25);
    Cancel_Btn->setAutoDefault(false);
    connect(Cancel_Btn, &QPushButton::clicked, this, &TProject_Info_Frm::Cancel_BtnClick);

    setTabOrder(Check_Basis_Edit, Ok_Btn);
    setTabOrder(Ok_Btn, Cancel_Btn);
}

bool TProject_Info_Frm::Edit_Project(Depth_Project &project)
{
    Load_From_Project(project);
    Cancelled = true;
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
        Loaded_Texts[i] = Text_Edits[i]->text();
    }
}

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
        if (ok)
            project.Text(i) = bytes;
    }
}

void TProject_Info_Frm::Ok_BtnClick()
{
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
    QDialog::keyPressEvent(event);
}
