#include "Main_Form_Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <vector>

void Qt_Main_Form_Dialogs::Show_Message(QWidget *owner, const QString &caption, const QString &text)
{
    QMessageBox::information(owner, caption, text, QMessageBox::Ok);
}

bool Qt_Main_Form_Dialogs::Ask_Yes_No(QWidget *owner, const QString &caption, const QString &text)
{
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

void Qt_Main_Form_Dialogs::Show_Print_Preview(QWidget *owner, QPrinter &printer,
                                              const std::function<void(QPrinter &)> &paint)
{
    QPrintPreviewDialog dialog(&printer, owner);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter *target) { paint(*target); });
    dialog.exec();
}
