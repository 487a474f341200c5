#include "Report_template_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

std::string Find_Report_Template(const std::string &application_dir)
{
    const std::string own = application_dir + "/Report/Depth_Report.grf";
    if (QFileInfo(QFile::decodeName(own.c_str())).isFile() || !QCoreApplication::instance())
        return own;
    const QDir program(QCoreApplication::applicationDirPath());
    for (const QString &candidate : {program.filePath(QStringLiteral("Report/Depth_Report.grf")),
                                     program.filePath(QStringLiteral("../share/tk360r/Report/Depth_Report.grf"))})
        if (QFileInfo(candidate).isFile())
            return QFile::encodeName(QDir::cleanPath(candidate)).toStdString();
    return own;
}
