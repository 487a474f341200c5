#pragma once

#include <string>

struct Load_Failure;

// Why a project file could not be read, in one line of UTF-8: the window shows it under
// "工程文件[…]导入失败！", the command line prints it under its own first line.
std::string Load_Failure_Text(const Load_Failure &failure);
