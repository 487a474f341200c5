#pragma once

#include <string>

// Why a file could not be written, from the errno of the failure, in one line of UTF-8 for the
// window's messages: a missing or read-only folder, a full disk, a name too long and so on.
std::string Write_Failure_Text(int error);
