#pragma once

#include <string>

class Depth_Project;
class QIODevice;

// The project's readings as a spreadsheet table: UTF-8 with a byte-order mark, a header row,
// CRLF line ends and fields quoted where they hold a comma, a quote or a line break.
// One row per reading; a component without readings gives one row with the reading
// columns empty. Each row carries its component's figures as the workbook has them: the mean
// with one decimal, 极差 and 标准差 (empty where the component has too few readings for one),
// and 判定 under the project's rule. Pass flags are taken as the component holds them, not
// recomputed.
// A text that begins with =, +, -, @, a tab or a carriage return gets a leading apostrophe, so
// that a spreadsheet shows it as text instead of running it as a formula; numbers are unchanged.
// False when the device did not take every byte; open it unbuffered, so that a write it
// takes only in part shows here and not later, unseen, in a flush.
bool Write_Project_Csv(const Depth_Project &project, QIODevice &out);

// The table in the file at path (file system bytes), which is replaced only once the whole
// table is written (see File_Replacement). False when it could not be written; error, when
// given, receives the errno of the failure.
bool Export_Project_Csv(const Depth_Project &project, const std::string &path, int *error = nullptr);
