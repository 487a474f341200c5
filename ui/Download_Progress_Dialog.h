#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress of a download from the instrument, with its Cancel button. Cancel, Escape and
// the close button all ask for a stop; the dialog then says that the download is stopping and
// stays until the download has ended, which its owner tells it by deleting it.
class Download_Progress_Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Download_Progress_Dialog(QWidget *parent);

    void Show_Progress(unsigned done, unsigned announced);
    void Show_Stopping();
    bool Stopping() const { return Stop_Was_Asked; }

    QLabel *Label = nullptr;
    QProgressBar *Bar = nullptr;
    QPushButton *Cancel_Button = nullptr;

signals:
    void Stop_Asked();

protected:
    void reject() override;

private:
    bool Stop_Was_Asked = false;
};
