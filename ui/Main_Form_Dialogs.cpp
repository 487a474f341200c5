/*
 * Puts the main window's questions to the user through Qt's modal dialogs and turns each answer
 * into a plain value: a bool, an index or a file name. Run_With_Progress differs from the rest:
 * work runs on its own thread, while a local event loop on the calling thread keeps the window
 * alive and a timer copies the counters in progress to the dialog. The two threads share progress
 * and the done flag, and the worker is joined before its result is read.
 */
#include "ui/Main_Form_Dialogs.h"

#include "report/S_grid_report.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void Qt_Main_Form_Dialogs::Show_Message(QWidget *owner, const QString &caption, const QString &text)
{
    QMessageBox::information(owner, caption, text, QMessageBox::Ok);
}

void Qt_Main_Form_Dialogs::Show_Failure(QWidget *owner, const QString &caption, const QString &text)
{
    QMessageBox::warning(owner, caption, text, QMessageBox::Ok);
}

bool Qt_Main_Form_Dialogs::Ask_Yes_No(QWidget *owner, const QString &caption, const QString &text)
{
    // No is the default, so a hasty Enter declines; whatever is not Yes returns false.
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

int Qt_Main_Form_Dialogs::Ask_Choice(QWidget *owner, const QString &caption, const QString &text,
                                     const QStringList &buttons, int escape)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner);
    std::vector<QAbstractButton *> added;
    for (const QString &button : buttons)
        added.push_back(box.addButton(button, added.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!added.empty())
        box.setDefaultButton(static_cast<QPushButton *>(added.front()));
    if (escape >= 0 && escape < static_cast<int>(added.size()))
        box.setEscapeButton(added[static_cast<std::size_t>(escape)]);
    box.exec();
    // added is in the order of buttons, so the third button gives 2; a null clickedButton is not
    // found and gives -1.
    const auto chosen = std::find(added.begin(), added.end(), box.clickedButton());
    return chosen == added.end() ? -1 : static_cast<int>(chosen - added.begin());
}

QString Qt_Main_Form_Dialogs::Open_File_Name(QWidget *owner, const QString &filter, const QString &start)
{
    return QFileDialog::getOpenFileName(owner, QString(), start, filter);
}

QString Qt_Main_Form_Dialogs::Save_File_Name(QWidget *owner, const QString &caption, const QString &filter,
                                             const QString &start)
{
    // The window asks before overwriting, after it has added the extension.
    return QFileDialog::getSaveFileName(owner, caption, start, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

void Qt_Main_Form_Dialogs::Run_Modal(QDialog &dialog)
{
    dialog.exec();
}

bool Qt_Main_Form_Dialogs::Choose_Printer(QWidget *owner, QPrinter &printer)
{
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

bool Qt_Main_Form_Dialogs::Run_With_Progress(QWidget *owner, const QString &caption, Report_Progress &progress,
                                             const std::function<bool()> &work)
{
    std::atomic<bool> done{false};
    bool result = false;
    // The lambda holds locals by reference, so this function must not return before the join. work
    // must not throw: an exception leaving a std::thread ends the program.
    std::thread worker([&] {
        result = work();
        done = true;
    });
    QProgressDialog dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(QStringLiteral("正在排版..."));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    dialog.setWindowModality(Qt::WindowModal);
    // Without these two the dialog would reset and hide itself once the last page is reached,
    // though work may still be running.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(300); // a short job shows no dialog at all
    dialog.setRange(0, 0);
    // Cancel only raises the flag; the loop goes on until work itself returns.
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] { progress.Cancel = true; });
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        if (done) {
            loop.quit();
            return;
        }
        const int pages = progress.Pages;
        // Until a page count is known the bar stays in its busy form (range 0 to 0).
        if (pages <= 0 || progress.Cancel)
            return;
        const int page = progress.Page;
        dialog.setRange(0, pages);
        dialog.setValue(page);
        dialog.setLabelText(QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(pages));
    });
    timer.start(50);
    loop.exec();
    worker.join();
    return result;
}
