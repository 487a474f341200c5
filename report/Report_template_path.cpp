#include "Report_template_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString Path_Of(const std::string &bytes)
{
    return QFile::decodeName(bytes.c_str());
}

} // namespace

std::string Find_Report_Template(const std::string &application_dir, const std::string &program_dir)
{
    const std::string own = application_dir + "/Report/Depth_Report.grf";
    if (QFileInfo(Path_Of(own)).isFile() || program_dir.empty())
        return own;
    const QDir program(Path_Of(program_dir));
    for (const QString &candidate : {program.filePath(QStringLiteral("Report/Depth_Report.grf")),
                                     program.filePath(QStringLiteral("../share/tk360r/Report/Depth_Report.grf"))})
        if (QFileInfo(candidate).isFile())
            return QFile::encodeName(QDir::cleanPath(candidate)).toStdString();
    return own;
}

std::string Find_Report_Template(const std::string &application_dir)
{
    if (!QCoreApplication::instance())
        return Find_Report_Template(application_dir, std::string());
    return Find_Report_Template(application_dir, QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
}
