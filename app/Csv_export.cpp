#include "Csv_export.h"

#include "Depth_project.h"
#include "S_text_codec.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <charconv>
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

// The fields quoted where needed, joined by commas, in UTF-8, without a line end.
QByteArray Joined(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << Quoted(field);
    return quoted.join(QLatin1Char(',')).toUtf8();
}

// Gathers rows and hands them to the device in large pieces, checking that each piece was
// taken whole: a device may accept only part of a write (a full disk, a file size limit).
class Row_Writer {
public:
    explicit Row_Writer(QIODevice &out) : Out(out) {}

    // Appends the pieces of one row; the row ends with End_Row.
    Row_Writer &operator<<(const QByteArray &piece)
    {
        Pending += piece;
        return *this;
    }
    Row_Writer &operator<<(int64_t number)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        Pending.append(digits, end - digits);
        return *this;
    }
    Row_Writer &operator<<(char separator)
    {
        Pending += separator;
        return *this;
    }

    bool End_Row()
    {
        Pending += "\r\n";
        return Pending.size() < Piece_Size || Flush();
    }

    bool Flush()
    {
        const bool taken = Out.write(Pending) == Pending.size();
        Pending.clear();
        return taken;
    }

private:
    static constexpr qsizetype Piece_Size = 64 * 1024;
    QIODevice &Out;
    QByteArray Pending = QByteArray(Byte_Order_Mark);
};

QByteArray Header()
{
    return Joined({QStringLiteral("构件序号"), QStringLiteral("构件名称"), QStringLiteral("检测日期"),
                   QStringLiteral("设计厚度(mm)"), QStringLiteral("允许正偏差(mm)"),
                   QStringLiteral("允许负偏差(mm)"), QStringLiteral("测点序号"), QStringLiteral("厚度值(mm)"),
                   QStringLiteral("偏差(mm)"), QStringLiteral("是否合格")});
}

// The six columns every row of a component shares, with the comma that follows them.
QByteArray Component_Columns(const Depth_Element &element, unsigned number)
{
    return Joined({QString::number(number), Gbk_To_QString(element.Name.str()),
                   Gbk_To_QString(element.Check_Date.str()), QString::number(element.Design_Depth),
                   QString::number(element.Positive_Limit), QString::number(element.Negative_Limit)}) +
           ',';
}

bool Write_Reading(Row_Writer &rows, const QByteArray &component, const Depth_Element &element, int index)
{
    static const QByteArray pass = QStringLiteral("合格").toUtf8();
    static const QByteArray fail = QStringLiteral("不合格").toUtf8();
    const int64_t depth = element.Depths[index];
    rows << component << int64_t{index + 1} << ',' << depth << ',' << depth - element.Design_Depth << ','
         << (element.Pass_Flags[index] ? pass : fail);
    return rows.End_Row();
}

bool Write_Component(Row_Writer &rows, const Depth_Element &element, unsigned number)
{
    const QByteArray component = Component_Columns(element, number);
    if (element.Points_Num <= 0)
        return (rows << component << QByteArray(",,,")).End_Row();
    const int count = element.Points_Num < Max_Points ? element.Points_Num : Max_Points;
    for (int i = 0; i < count; ++i)
        if (!Write_Reading(rows, component, element, i))
            return false;
    return true;
}

} // namespace

bool Write_Project_Csv(const Depth_Project &project, QIODevice &out)
{
    Row_Writer rows(out);
    if (!(rows << Header()).End_Row())
        return false;
    unsigned number = 0;
    for (const auto &element : project.Elements)
        if (!Write_Component(rows, *element, ++number))
            return false;
    return rows.Flush();
}
