/*
 * Shows how far a download has come and turns every attempt to dismiss the dialog into the
 * Stop_Asked signal. The owner answers with Show_Stopping, which sets the flag that silences later
 * progress and further requests.
 */
#include "ui/Download_Progress_Dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Download_Progress_Dialog::Download_Progress_Dialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Download_Progress"));
    setWindowTitle(QStringLiteral("导入数据"));
    Label = new QLabel(QStringLiteral("正在连接仪器…"), this);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 0); // busy until the count is known
    Bar->setTextVisible(false);
    Bar->setMinimumWidth(320);
    auto *buttons = new QDialogButtonBox(this);
    Cancel_Button = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &Download_Progress_Dialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label);
    layout->addWidget(Bar);
    layout->addWidget(buttons);
}

void Download_Progress_Dialog::Show_Progress(unsigned done, unsigned announced)
{
    // Progress still on its way after a stop must not overwrite the stopping text.
    if (Stop_Was_Asked)
        return;
    // A range of 0 to 0 would mean busy again, so with 0 records announced the bar runs from 0 to
    // 1.
    Bar->setRange(0, static_cast<int>(std::max(announced, 1u)));
    Bar->setValue(static_cast<int>(done));
    Label->setText(QStringLiteral("正在下载记录 %1 / %2 …").arg(done).arg(announced));
}

void Download_Progress_Dialog::Show_Stopping()
{
    Stop_Was_Asked = true;
    Label->setText(QStringLiteral("正在停止…"));
    Cancel_Button->setEnabled(false);
}

// Escape and the close button land here as well: the dialog stays until the download ends.
void Download_Progress_Dialog::reject()
{
    // QDialog::reject is deliberately not called, as it would hide the dialog.
    if (!Stop_Was_Asked)
        emit Stop_Asked();
}
