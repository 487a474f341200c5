/*
 * Keeps the recent project list and the last folder in an INI file. Each read or write opens its
 * own QSettings, so nothing is held here between calls. A change to the list reads it, edits it in
 * memory and stores it whole.
 */
#include "ui/Program_settings.h"

#include "model/Depth_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString Recent_Key = QStringLiteral("Recent_Files");
const QString Last_Folder_Key = QStringLiteral("Last_Folder");

void Store_Recent(const QStringList &recent)
{
    Open_Settings()->setValue(Recent_Key, recent);
}

} // namespace

QString Settings_Folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString Settings_File()
{
    return QFile::decodeName(Depth_Config::Config_File_In(QFile::encodeName(Settings_Folder()).toStdString()).c_str());
}

std::unique_ptr<QSettings> Open_Settings()
{
    return std::make_unique<QSettings>(Settings_File(), QSettings::IniFormat);
}

QStringList Recent_Projects()
{
    return Open_Settings()->value(Recent_Key).toStringList().mid(0, Recent_Project_Limit);
}

QStringList With_Recent_Project(QStringList recent, const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Removed before it is prepended, so opening B in A, B, C gives B, A, C. Entries are compared
    // as exact strings.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    return recent.mid(0, Recent_Project_Limit);
}

void Remember_Recent_Project(const QString &path)
{
    Store_Recent(With_Recent_Project(Recent_Projects(), path));
}

void Forget_Recent_Project(const QString &path)
{
    QStringList recent = Recent_Projects();
    // path is matched as given, so it must be the absolute form that With_Recent_Project stored.
    if (recent.removeAll(path) > 0)
        Store_Recent(recent);
}

QString Last_Folder()
{
    return Open_Settings()->value(Last_Folder_Key).toString();
}

void Remember_Last_Folder(const QString &folder)
{
    Open_Settings()->setValue(Last_Folder_Key, QDir::cleanPath(folder));
}
