#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// The program's settings: Config.ini in the per-user configuration folder, the file that
// Depth_Config names. Nothing is created there before something is stored.
QString Settings_Folder();
QString Settings_File();
std::unique_ptr<QSettings> Open_Settings();

constexpr int Recent_Project_Limit = 8;

// The recent project files, newest first.
QStringList Recent_Projects();
// path goes to the front of the list, once, which keeps at most Recent_Project_Limit files.
void Remember_Recent_Project(const QString &path);
void Forget_Recent_Project(const QString &path);
// The list after opening or saving path.
QStringList With_Recent_Project(QStringList recent, const QString &path);

// The folder of the file last opened or saved; empty before the first.
QString Last_Folder();
void Remember_Last_Folder(const QString &folder);
