/*
 * Picks the template by probing paths in a fixed order and taking the first that is a file; the
 * path under the application folder is both the first tried and the answer when nothing matches.
 * The later candidates come from Qt's data locations and from the program's folder.
 */
#include "report/Report_template_path.h"

#include "platform/Program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString Template_Name = QStringLiteral("Report/Depth_Report.grf");

QString Path_Of(const std::string &bytes)
{
    return QFile::decodeName(bytes.c_str());
}

QStringList Candidates(const std::string &program_dir)
{
    // locateAll gives only files that exist, the user's writable folder first, so list order is
    // precedence.
    QStringList candidates = QStandardPaths::locateAll(QStandardPaths::AppDataLocation, Template_Name);
    if (program_dir.empty())
        return candidates;
    const QDir program(Path_Of(program_dir));
    candidates << program.filePath(Template_Name)
               << program.filePath(QStringLiteral(TK360R_DATA_FROM_PROGRAM "/") + Template_Name);
    return candidates;
}

} // namespace

std::string Find_Report_Template(const std::string &application_dir, const std::string &program_dir)
{
    const std::string own = application_dir + "/Report/Depth_Report.grf";
    if (QFileInfo(Path_Of(own)).isFile())
        return own;
    for (const QString &candidate : Candidates(program_dir))
        if (QFileInfo(candidate).isFile())
            return QFile::encodeName(QDir::cleanPath(candidate)).toStdString();
    return own;
}

std::string Find_Report_Template(const std::string &application_dir)
{
    return Find_Report_Template(application_dir, Program_Folder().string());
}

bool Is_Installed_Report_Template(const std::string &path, const std::string &application_dir)
{
    // The test compares cleaned path text and does not look at the disk.
    const QString found = QDir::cleanPath(Path_Of(path));
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + Template_Name;
    return found != QDir::cleanPath(Path_Of(application_dir + "/Report/Depth_Report.grf")) && found != QDir::cleanPath(own);
}
