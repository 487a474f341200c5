#include "Csv_export.h"

#include "Depth_project.h"
#include "S_text_codec.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace {

const char Byte_Order_Mark[] = "\xEF\xBB\xBF";

QString Quoted(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n')))
        return field;
    QString doubled = field;
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

bool Write_Row(QIODevice &out, const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << Quoted(field);
    const QByteArray line = (quoted.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8();
    return out.write(line) == line.size();
}

QStringList Header()
{
    return {QStringLiteral("构件序号"),       QStringLiteral("构件名称"),       QStringLiteral("检测日期"),
            QStringLiteral("设计厚度(mm)"),   QStringLiteral("允许正偏差(mm)"), QStringLiteral("允许负偏差(mm)"),
            QStringLiteral("测点序号"),       QStringLiteral("厚度值(mm)"),     QStringLiteral("偏差(mm)"),
            QStringLiteral("是否合格")};
}

QStringList Component_Columns(const Depth_Element &element, unsigned number)
{
    return {QString::number(number),
            Gbk_To_QString(element.Name.str()),
            Gbk_To_QString(element.Check_Date.str()),
            QString::number(element.Design_Depth),
            QString::number(element.Positive_Limit),
            QString::number(element.Negative_Limit)};
}

QStringList Reading_Columns(const Depth_Element &element, int index)
{
    const int64_t deviation = static_cast<int64_t>(element.Depths[index]) - element.Design_Depth;
    return {QString::number(index + 1), QString::number(element.Depths[index]), QString::number(deviation),
            element.Pass_Flags[index] ? QStringLiteral("合格") : QStringLiteral("不合格")};
}

bool Write_Component(QIODevice &out, const Depth_Element &element, unsigned number)
{
    const QStringList component = Component_Columns(element, number);
    if (element.Points_Num <= 0)
        return Write_Row(out, component + QStringList{QString(), QString(), QString(), QString()});
    const int count = element.Points_Num < Max_Points ? element.Points_Num : Max_Points;
    for (int i = 0; i < count; ++i)
        if (!Write_Row(out, component + Reading_Columns(element, i)))
            return false;
    return true;
}

} // namespace

bool Write_Project_Csv(const Depth_Project &project, QIODevice &out)
{
    if (out.write(Byte_Order_Mark, 3) != 3 || !Write_Row(out, Header()))
        return false;
    unsigned number = 0;
    for (const auto &element : project.Elements)
        if (!Write_Component(out, *element, ++number))
            return false;
    return true;
}
