#include "Main_Form_Dialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

void Qt_Main_Form_Dialogs::Show_Message(QWidget *owner, const QString &caption, const QString &text)
{
    QMessageBox::information(owner, caption, text, QMessageBox::Ok);
}

bool Qt_Main_Form_Dialogs::Ask_Yes_No(QWidget *owner, const QString &caption, const QString &text)
{
    return QMessageBox::question(owner, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

QString Qt_Main_Form_Dialogs::Open_File_Name(QWidget *owner, const QString &filter)
{
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

QString Qt_Main_Form_Dialogs::Save_File_Name(QWidget *owner, const QString &caption, const QString &filter)
{
    // The window asks before overwriting, after it has added the extension.
    return QFileDialog::getSaveFileName(owner, caption, QString(), filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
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
