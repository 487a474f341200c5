#pragma once

// A small project and the exact table the export makes of it.

#include "model/Depth_project.h"

#include <QByteArray>

#include <initializer_list>

namespace export_test {

inline void Add_Component(Depth_Project &project, const char *name, const char *date, int design, int positive,
                          int negative, std::initializer_list<int> readings)
{
    Depth_Element &element = *project.Add_Element();
    element.Name = name;
    element.Check_Date = date;
    element.Design_Depth = design;
    element.Positive_Limit = positive;
    element.Negative_Limit = negative;
    for (int reading : readings)
        element.Depths[element.Points_Num++] = reading;
}

// Three components: Chinese name with a location and a remark, a name that needs quoting, one
// without readings.
// The statistics are not computed here; callers decide.
inline void Fill_Fixture(Depth_Project &project)
{
    Add_Component(project, "\xB6\xAB\xC7\xBD\xB0\xE5", "2013-4-9", 10, 2, -3, {12, 13, 7, 6}); // 东墙板
    Add_Component(project, "A,1 \"east\"", "2013-04-09", 100, 8, -5, {});
    Add_Component(project, "line\nbreak", "2013/4/10", -5, 0, 0, {-5});
    // Where the first one is, and a remark of two lines that would be a formula.
    project.Get_Element(0)->Location = "3号楼 5层 B-C/2-3轴";
    project.Get_Element(0)->Remark = "=1+1\n表面有裂缝";
}

inline QByteArray Fixture_Csv()
{
    return QByteArray("\xEF\xBB\xBF") +
           "构件序号,构件名称,部位,备注,检测日期,设计厚度(mm),允许正偏差(mm),允许负偏差(mm),平均值(mm),极差(mm),"
           "标准差(mm),判定,测点序号,厚度值(mm),偏差(mm),是否合格\r\n"
           "1,东墙板,3号楼 5层 B-C/2-3轴,\"'=1+1\n表面有裂缝\",2013-4-9,10,2,-3,9.5,7,3.5,50.00%,1,12,2,合格\r\n"
           "1,东墙板,3号楼 5层 B-C/2-3轴,\"'=1+1\n表面有裂缝\",2013-4-9,10,2,-3,9.5,7,3.5,50.00%,2,13,3,不合格\r\n"
           "1,东墙板,3号楼 5层 B-C/2-3轴,\"'=1+1\n表面有裂缝\",2013-4-9,10,2,-3,9.5,7,3.5,50.00%,3,7,-3,合格\r\n"
           "1,东墙板,3号楼 5层 B-C/2-3轴,\"'=1+1\n表面有裂缝\",2013-4-9,10,2,-3,9.5,7,3.5,50.00%,4,6,-4,不合格\r\n"
           "2,\"A,1 \"\"east\"\"\",,,2013-04-09,100,8,-5,,,,—,,,,\r\n"
           "3,\"line\nbreak\",,,2013/4/10,-5,0,0,-5.0,0,,100.00%,1,-5,0,合格\r\n";
}

} // namespace export_test
