// The download from the instrument: it runs on the download worker's thread, while the window
// shows its progress and stays usable; the components read are appended at its end.
#include "ui/Main_Form_Unit.h"

#include "ui/Download_Progress_Dialog.h"
#include "ui/Download_Worker.h"
#include "ui/Main_Form_Dialogs.h"

#include <QAction>

void TMain_Form::Import_Data_ActExecute()
{
    if (Downloader->Is_Running())
        return;
    Download_Dialog = new Download_Progress_Dialog(this);
    connect(Download_Dialog, &Download_Progress_Dialog::Stop_Asked, this, &TMain_Form::Stop_Download);
    connect(Downloader.get(), &Download_Worker::Progress, Download_Dialog, &Download_Progress_Dialog::Show_Progress);
    Import_Data_Act->setEnabled(false);
    Download_Dialog->show();
    Downloader->Start();
}

bool TMain_Form::Download_Running() const
{
    return Downloader->Is_Running();
}

void TMain_Form::Stop_Download()
{
    Downloader->Stop();
    if (Download_Dialog)
        Download_Dialog->Show_Stopping();
}

void TMain_Form::Download_Finished()
{
    delete Download_Dialog;
    Download_Dialog = nullptr;
    Import_Data_Act->setEnabled(true);
    const Download_Outcome &outcome = Downloader->Outcome();
    const bool counted = outcome.Status != Download_Status::Open_Failed && outcome.Status != Download_Status::Count_Failed;
    if (counted)
        Append_Downloaded(Downloader->Take_Batch());
    if (Close_After_Download) {
        Close_After_Download = false; // the close may still be refused, by the question about saving
        close();
        return;
    }
    const QString message = QString::fromStdString(Download_Message(outcome));
    // A download the user stopped is no failure: what was read is kept.
    const bool success = outcome.Status == Download_Status::Success;
    if (success || outcome.Status == Download_Status::Cancelled)
        Dialogs->Show_Message(this, success ? QStringLiteral("下载") : Message_Caption(), message);
    else
        Show_Message(message);
}

void TMain_Form::Append_Downloaded(Download_Batch batch)
{
    if (batch.empty())
        return;
    const bool mark_second_sample = Offer_Second_Sample(static_cast<int>(batch.size()));
    Session().Append_Elements(std::move(batch), Import_Data_Act->text(), mark_second_sample);
}

// While a download runs the window asks whether to stop it. On yes it closes once the
// download has ended after its transfer in flight, so the program never exits with the
// download's thread still running. The download may end while the question is open.
bool TMain_Form::Download_Allows_Close()
{
    if (!Downloader->Is_Running())
        return true;
    if (Close_After_Download)
        return false;
    if (!Dialogs->Ask_Yes_No(this, QStringLiteral("提示"), QStringLiteral("正在从仪器下载数据，是否停止下载并退出？")))
        return false;
    if (!Downloader->Is_Running())
        return true;
    Close_After_Download = true;
    Stop_Download();
    return false;
}
