// Exporting the open project as an Excel workbook, a Word document or a CSV table. The workbook
// and the document read a copy of the project on a thread of their own, while a progress dialog
// with Cancel keeps the window drawn and answering.
#include "ui/Main_Form_Unit.h"

#include "report/Csv_export.h"
#include "report/Docx_export.h"
#include "ui/Main_Form_Dialogs.h"
#include "ui/Program_settings.h"
#include "text/S_text_codec.h"
#include "model/Write_failure_text.h"
#include "report/Xlsx_export.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The project as it stands, for the export's thread to read whatever happens in the window.
std::shared_ptr<const Depth_Project> Copy_Of(const Depth_Project &project)
{
    auto copy = std::make_shared<Depth_Project>();
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        copy->Text(i) = project.Text(i);
    copy->Details = project.Details;
    copy->Elements.reserve(project.Elements.size());
    for (const auto &element : project.Elements)
        copy->Elements.push_back(std::make_unique<Depth_Element>(*element));
    return copy;
}

// What the export's thread and the window share.
struct Export_Run {
    std::atomic<int64_t> Written{0};
    std::atomic<int64_t> Total{0};
    std::atomic<bool> Stop{false};
    Export_Result Result = Export_Result::Failed; // read once the thread has ended
};

// What the progress dialog of one kind of export says.
struct Export_Texts {
    QString Title;
    QString Starting;
    QString Step;    // with %1 done and %2 of the total
    QString Packing; // once every step is done the file is packed, which takes a while for a big project
};

const Export_Texts Workbook_Texts = {QStringLiteral("导出Excel"), QStringLiteral("正在导出Excel工作簿…"),
                                     QStringLiteral("正在导出Excel工作簿：第 %1 / %2 行…"),
                                     QStringLiteral("正在压缩并保存Excel工作簿…")};
const Export_Texts Document_Texts = {QStringLiteral("导出Word"), QStringLiteral("正在导出Word文档…"),
                                     QStringLiteral("正在导出Word文档：第 %1 / %2 个构件…"),
                                     QStringLiteral("正在压缩并保存Word文档…")};

// One export of a project into a file, told how to report its progress.
using Export_Work = std::function<Export_Result(const Depth_Project &project, const std::string &file,
                                                const Export_Progress &progress)>;

void Show_Progress(QProgressDialog &progress, const Export_Run &run, const Export_Texts &texts)
{
    const int64_t total = run.Total, written = run.Written;
    if (total <= 0 || run.Stop)
        return;
    progress.setValue(static_cast<int>(written * 100 / total));
    progress.setLabelText(written < total ? texts.Step.arg(written).arg(total) : texts.Packing);
}

// Runs the export and comes back when it has ended; the window-modal dialog keeps the user from
// starting anything else meanwhile, while the window goes on drawing itself.
Export_Result Export_With_Progress(QWidget *owner, const Depth_Project &project, const QString &path,
                                   const Export_Texts &texts, const Export_Work &work)
{
    const auto run = std::make_shared<Export_Run>();
    std::unique_ptr<QThread> thread(QThread::create(
        [run, work, copy = Copy_Of(project), file = QFile::encodeName(path).toStdString()] {
            run->Result = work(*copy, file, [&run](int64_t written, int64_t total) {
                run->Written = written;
                run->Total = total;
                return !run->Stop;
            });
        }));
    QProgressDialog progress(texts.Starting, QStringLiteral("取消"), 0, 100, owner);
    progress.setObjectName(QStringLiteral("Export_Progress"));
    progress.setWindowTitle(texts.Title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    // Cancel, Escape and the close button hide the dialog; it comes back saying so until the
    // thread has let go of the file.
    const auto stop = [&progress, run] {
        run->Stop = true;
        progress.setLabelText(QStringLiteral("正在停止导出…"));
        progress.show();
    };
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, stop);
    QObject::connect(&progress, &QDialog::rejected, &progress, stop);
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&progress, &run, &texts] { Show_Progress(progress, *run, texts); });
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    progress.show();
    thread->start();
    poll.start();
    loop.exec();
    thread->wait();
    return run->Result;
}

// The texts a workbook export cut to what a cell holds, for the status bar.
QString Cut_Texts_Note(const std::vector<std::string> &cut)
{
    if (cut.empty())
        return {};
    QStringList texts;
    for (const std::string &what : cut)
        texts.append(QString::fromStdString(what));
    return QStringLiteral("；超过 32767 个字符而截断的文字：") + texts.join(QStringLiteral("、"));
}

} // namespace

QString TMain_Form::Export_File_Name(const QString &caption, const QString &filter, const QString &extension)
{
    QString path = Dialogs->Save_File_Name(this, caption, filter, Export_Suggestion(extension));
    if (path.isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += extension;
    return May_Write(path) ? path : QString();
}

QString TMain_Form::Export_Suggestion(const QString &extension) const
{
    if (!Session().File_Name().isEmpty()) {
        const QFileInfo file(Session().File_Name());
        return file.dir().filePath(file.completeBaseName() + extension);
    }
    // Never saved: the project's name, as far as it can be a file's name, in the folder last used.
    QString name = Gbk_To_QString(Session().Project().Project_Name.str()).replace(QLatin1Char('/'), QLatin1Char('_')).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("新工程");
    const QString folder = Last_Folder();
    return folder.isEmpty() ? name + extension : QDir(folder).filePath(name + extension);
}

bool TMain_Form::May_Write(const QString &path)
{
    return !QFileInfo::exists(path) ||
           Dialogs->Ask_Yes_No(this, QStringLiteral("提示"),
                               QStringLiteral("文件%1已存在，是否覆盖？").arg(QDir::toNativeSeparators(path)));
}

void TMain_Form::Tell_Export_Result(Export_Result result, const QString &path, const QString &written,
                                    const QString &failed)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (result) {
    case Export_Result::Written:
        sStatusBar1->showMessage(written.arg(shown), 10000);
        break;
    case Export_Result::Cancelled:
        sStatusBar1->showMessage(QStringLiteral("导出已取消，%1 未写入").arg(shown), 10000);
        break;
    case Export_Result::Failed:
        Show_Message(failed.arg(shown));
        break;
    }
}

void TMain_Form::Export_Xlsx_ActExecute()
{
    if (!Calibration_Accepted())
        return;
    const QString path = Export_File_Name(QStringLiteral("导出Excel"), QStringLiteral("Excel工作簿(*.xlsx);;所有文件(*.*)"),
                                          QStringLiteral(".xlsx"));
    if (path.isEmpty())
        return;
    int error = 0;
    std::vector<std::string> cut; // read once the export's thread has ended
    const Export_Result result = Export_With_Progress(
        this, Session().Project(), path, Workbook_Texts,
        [&error, &cut](const Depth_Project &project, const std::string &file, const Export_Progress &progress) {
            Xlsx_Export_Options options;
            options.Progress = progress;
            options.Error = &error;
            options.Cut_Texts = &cut;
            return Export_Project_Xlsx(project, file, options);
        });
    Tell_Export_Result(result, path, QStringLiteral("工程已导出到 %1") + Cut_Texts_Note(cut),
                       QStringLiteral("Excel文件[%1]导出失败！\n") + QString::fromStdString(Write_Failure_Text(error)));
}

void TMain_Form::Export_Docx_ActExecute()
{
    if (!Calibration_Accepted())
        return;
    const QString path =
        Export_File_Name(QStringLiteral("导出Word"), QStringLiteral("Word文档(*.docx);;所有文件(*.*)"), QStringLiteral(".docx"));
    if (path.isEmpty())
        return;
    int error = 0;
    const Export_Result result = Export_With_Progress(
        this, Session().Project(), path, Document_Texts,
        [&error](const Depth_Project &project, const std::string &file, const Export_Progress &progress) {
            Docx_Export_Options options;
            options.Progress = progress;
            options.Error = &error;
            return Export_Project_Docx(project, file, options);
        });
    Tell_Export_Result(result, path, QStringLiteral("报表已导出到 %1"),
                       QStringLiteral("Word文件[%1]导出失败！\n") + QString::fromStdString(Write_Failure_Text(error)));
}

void TMain_Form::Export_Csv_ActExecute()
{
    if (!Calibration_Accepted())
        return;
    const QString path =
        Export_File_Name(QStringLiteral("导出CSV"), QStringLiteral("CSV文件(*.csv);;所有文件(*.*)"), QStringLiteral(".csv"));
    if (path.isEmpty())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    // Written on the window's thread: a million readings take a fraction of a second.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int error = 0;
    const bool written = Export_Project_Csv(Session().Project(), QFile::encodeName(path).toStdString(), &error);
    QApplication::restoreOverrideCursor();
    if (!written) {
        Show_Message(QStringLiteral("CSV文件[%1]导出失败！\n%2").arg(shown, QString::fromStdString(Write_Failure_Text(error))));
        return;
    }
    sStatusBar1->showMessage(QStringLiteral("工程已导出到 %1").arg(shown), 10000);
}
