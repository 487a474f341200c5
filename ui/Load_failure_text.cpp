/*
 * Turns a load failure into one Chinese sentence. Load_Failure_Text picks the sentence by What and
 * fills in sizes and counts; where the place in the file matters it calls Place_Text, which picks
 * a phrase by Where and uses Component_Place for the parts of a component.
 */
#include "Load_failure_text.h"

#include "Depth_project.h"
#include "Project_Info_Frm_Unit.h"

namespace {

QString Component_Place(const Load_Failure &failure, const QString &part)
{
    // The markers are filled in order: component 3 of 12 with 名称 gives 第 3 个构件（共 12 个）的名称.
    return QStringLiteral("第 %1 个构件（共 %2 个）的%3").arg(failure.Component).arg(failure.Announced).arg(part);
}

// The part of the file that was being read.
QString Place_Text(const Load_Failure &failure)
{
    switch (failure.Where) {
    case Load_Failure::Project_Text:
        return QStringLiteral("工程信息“%1”").arg(TProject_Info_Frm::Text_Name(failure.Text));
    case Load_Failure::Component_Count:
        return QStringLiteral("构件个数");
    case Load_Failure::Component_Name:
        return Component_Place(failure, QStringLiteral("名称"));
    case Load_Failure::Component_Date:
        return Component_Place(failure, QStringLiteral("检测日期"));
    case Load_Failure::Component_Numbers:
        return Component_Place(failure, QStringLiteral("设计厚度与统计值"));
    case Load_Failure::Component_Readings:
        // Value is the number of readings here, but a length in bytes for Bad_Text_Length.
        return Component_Place(failure, QStringLiteral("测点数据（%1 个）").arg(failure.Value));
    }
    return {};
}

} // namespace

QString Load_Failure_Text(const Load_Failure &failure)
{
    switch (failure.What) {
    case Load_Failure::Cannot_Open:
        return QStringLiteral("文件不存在或无法读取。");
    case Load_Failure::Empty_File:
        return QStringLiteral("文件是空的（0 字节）。");
    case Load_Failure::Ends_Early:
        return QStringLiteral("文件只有 %1 字节，在%2处提前结束。").arg(failure.Size).arg(Place_Text(failure));
    case Load_Failure::Bad_Reading_Count:
        return QStringLiteral("第 %1 个构件的测点数为 %2，超出 0 到 %3 的范围。")
            .arg(failure.Component)
            .arg(failure.Value)
            .arg(Max_Points);
    case Load_Failure::Bad_Text_Length:
        return QStringLiteral("%1长度为 %2 字节，不可能（文件共 %3 字节）。")
            .arg(Place_Text(failure))
            .arg(failure.Value)
            .arg(failure.Size);
    case Load_Failure::Unknown:
        break;
    }
    // Unknown, and any value without a case of its own, ends in this general sentence.
    return QStringLiteral("文件未能完整读取。");
}
