#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: product name, version and what the program is. Lives for the whole run
// and is shown modally.
class TAbout_Form : public QDialog {
    Q_OBJECT
public:
    explicit TAbout_Form(QWidget *parent = nullptr);

    QLabel *Logo_Image = nullptr;
    QLabel *Product_Label = nullptr;
    QLabel *Version_Label = nullptr;
    QLabel *Program_Version_Label = nullptr;
    QLabel *Contact_Label = nullptr;
    QPushButton *Ok_Btn = nullptr;
};
