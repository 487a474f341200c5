#pragma once

// What the benchmarks of whole projects share: the project of many full components they work
// on, the folder their files go to, and the clock.

#include "model/Depth_project.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds_Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// $TK360R_BENCH_DIR, else $TMPDIR, else /tmp.
inline std::string Bench_Folder()
{
    for (const char *name : {"TK360R_BENCH_DIR", "TMPDIR"})
        if (const char *value = std::getenv(name); value && *value)
            return value;
    return "/tmp";
}

inline std::string Bench_Path(const char *leaf)
{
    return Bench_Folder() + "/tk360r-bench-" + std::to_string(getpid()) + "-" + leaf;
}

// That many components named 构件 and a number, each with 100 readings around 100 mm.
inline void Fill_Project(Depth_Project &project, int components)
{
    for (int c = 0; c < components; ++c) {
        Depth_Element &element = *project.Add_Element();
        element.Name = ("\xB9\xB9\xBC\xFE" + std::to_string(c + 1)).c_str(); // 构件 and a number
        element.Check_Date = "2013-4-9";
        element.Design_Depth = 100;
        element.Points_Num = Max_Points;
        for (int i = 0; i < Max_Points; ++i)
            element.Depths[i] = 90 + (c + i) % 25;
        element.Compute_Statistics();
    }
}

// Gives every component a location of 20 characters and a remark of two lines, as an inspector
// writes them, and the project its people and instrument: the extension block of a full project.
inline void Fill_Inspection_Record(Depth_Project &project)
{
    for (const auto &element : project.Elements) {
        element->Location = "3号楼 5层 B-C/2-3轴 北侧板底";
        element->Remark = "板底局部蜂窝麻面，已通知施工单位处理。\n复测合格。";
    }
    project.Details.Testing_Organisation = "某某建设工程质量检测有限公司";
    project.Details.Tester = "张三";
    project.Details.Reviewer = "李四";
    project.Details.Approver = "王五";
}

} // namespace bench
