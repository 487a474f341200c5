// The platform's progress dialog of a print or export, driven as a user would: it shows the page
// reached while the work runs on its own thread, and its Cancel button stops the work.
#include "tests/ui/Gui_test_environment.h"

#include "ui/Main_Form_Dialogs.h"
#include "report/S_grid_report.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

QProgressDialog *Shown_Progress_Dialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

TEST(Report_Progress_Dialog, ShowsThePageReachedAndCancelStopsTheWork)
{
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    Report_Progress progress;
    bool worker_thread = false;
    const auto window_thread = std::this_thread::get_id();
    // Pages stand still at 3 of 10 until the user cancels; gives up after 20 s.
    const auto work = [&] {
        worker_thread = std::this_thread::get_id() != window_thread;
        progress.Pages = 10;
        progress.Page = 3;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!progress.Cancel && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return !progress.Cancel;
    };
    QString caption, label;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QProgressDialog *dialog = Shown_Progress_Dialog();
        if (!dialog || !dialog->labelText().contains(QStringLiteral("共")))
            return;
        caption = dialog->windowTitle();
        label = dialog->labelText();
        QPushButton *cancel = dialog->findChild<QPushButton *>();
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        poll.stop();
    });
    poll.start(20);
    Qt_Main_Form_Dialogs dialogs;
    const bool finished = dialogs.Run_With_Progress(&owner, QStringLiteral("导出PDF"), progress, work);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(progress.Cancel);
    EXPECT_TRUE(worker_thread);
    EXPECT_EQ(caption, QStringLiteral("导出PDF"));
    EXPECT_EQ(label, QStringLiteral("第 3 页 共 10 页"));
    EXPECT_EQ(Shown_Progress_Dialog(), nullptr);
}

} // namespace
