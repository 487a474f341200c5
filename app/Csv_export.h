#pragma once

class Depth_Project;
class QIODevice;

// The project's readings as a spreadsheet table: UTF-8 with a byte-order mark, a header row,
// CRLF line ends and fields quoted where they hold a comma, a quote or a line break.
// One row per reading; a component without readings gives one row with the reading
// columns empty. Pass flags are taken as the component holds them, not recomputed.
// False when the device did not take every byte; open it unbuffered, so that a write it
// takes only in part shows here and not later, unseen, in a flush.
bool Write_Project_Csv(const Depth_Project &project, QIODevice &out);
