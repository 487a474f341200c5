#pragma once

#include "platform/File_replacement.h"

#include <cstdint>
#include <functional>
#include <string>

// How an export of the project into a file ended.
enum class Export_Result { Written, Failed, Cancelled };

// Told how far an export has got and how far it goes (in units the export names: rows,
// components), at the start and now and then; returning false stops it. Called on the thread
// that exports.
using Export_Progress = std::function<bool(int64_t done, int64_t total)>;

// An export into the file at path through Replace_File: write is given the temporary file and
// says how it ended; the file is replaced only when it was written whole. error, when given,
// receives the errno of a failure (0 when none is known).
inline Export_Result Export_By_Replacing(const std::string &path,
                                         const std::function<Export_Result(const std::string &file)> &write,
                                         int *error = nullptr)
{
    Export_Result result = Export_Result::Failed;
    const bool replaced = Replace_File(
        path,
        [&](const std::string &file) {
            result = write(file);
            return result == Export_Result::Written;
        },
        error);
    return replaced || result != Export_Result::Written ? result : Export_Result::Failed;
}
