#pragma once

#include <QString>

struct Load_Failure;

// The line under "工程文件[…]导入失败！" that says why the file could not be read.
QString Load_Failure_Text(const Load_Failure &failure);
