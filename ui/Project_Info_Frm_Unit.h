#pragma once

#include "model/Depth_project.h"
#include "model/Inspection_detail_names.h"

#include <QDialog>
#include <QString>

#include <array>
#include <string>
#include <utility>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class S_Date_Edit;

// The modal dialog in which the inspector edits the twelve project information texts and, on
// its second page, the people, the instrument and its calibration. It lives for the whole run
// and is only shown and hidden; every showing loads the project.
class TProject_Info_Frm : public QDialog {
    Q_OBJECT
public:
    explicit TProject_Info_Frm(QWidget *parent = nullptr);

    // The project information command: loads the texts, shows the dialog modally and stores
    // them when OK closed it. True when the texts were stored.
    bool Edit_Project(Depth_Project &project);

    void Load_From_Project(const Depth_Project &project);
    void Store_To_Project(Depth_Project &project) const;

    // True while shown; only OK sets it to false.
    bool Cancelled = true;

    QGroupBox *Project_Info_Group = nullptr;
    QLineEdit *Project_Name_Edit = nullptr;
    QLineEdit *Report_Serial_Edit = nullptr;
    QLineEdit *Agent_Edit = nullptr;
    S_Date_Edit *Report_Date_Edit = nullptr;
    QLineEdit *Constructor_Edit = nullptr;
    S_Date_Edit *Check_Date_Edit = nullptr;
    QLineEdit *Designer_Edit = nullptr;
    QLineEdit *Check_Reason_Edit = nullptr;
    QLineEdit *Supervisor_Edit = nullptr;
    QLineEdit *Check_Tool_Edit = nullptr;
    QLineEdit *Executer_Edit = nullptr;
    QLineEdit *Check_Basis_Edit = nullptr;
    QTabWidget *Pages = nullptr;
    QWidget *People_Page = nullptr; // "人员与仪器"
    QLineEdit *Testing_Organisation_Edit = nullptr;
    QLineEdit *Tester_Edit = nullptr;
    QLineEdit *Reviewer_Edit = nullptr;
    QLineEdit *Approver_Edit = nullptr;
    QLineEdit *Instrument_Model_Edit = nullptr;
    QLineEdit *Instrument_Serial_Edit = nullptr;
    QLineEdit *Calibration_Certificate_Edit = nullptr;
    S_Date_Edit *Calibration_Valid_Until_Edit = nullptr;
    QPushButton *Calibration_Clear_Btn = nullptr;
    QPushButton *Ok_Btn = nullptr;
    QPushButton *Cancel_Btn = nullptr;

public slots:
    void Ok_BtnClick();
    void Cancel_BtnClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Create_Fields();
    void Create_People_Page();
    void Create_Buttons();
    QLineEdit *Detail_Edit(const char *name);
    void Load_Details(const Depth_Project &project);
    void Store_Details(Depth_Project &project) const;

    // The edit of each project text, by the text's index; date texts have an S_Date_Edit.
    std::array<QLineEdit *, Depth_Project::Text_Count> Text_Edits{};
    std::array<S_Date_Edit *, Depth_Project::Text_Count> Date_Edits{};
    // What each text edit showed after loading: a text left as it was keeps its stored bytes.
    std::array<QString, Depth_Project::Text_Count> Loaded_Texts;
    // The details' texts in the order of the page, by their member.
    std::array<std::pair<QLineEdit *, std::string Inspection_Details::*>, Inspection_Detail_Texts.size()> Detail_Edits{};
};
