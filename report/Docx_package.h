#pragma once

#include "report/Export_result.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

typedef struct zip zip_t;

// An Office Open XML package: a zip archive of named parts, written with libzip into a file that
// already exists (the one a safe replacement hands over). Small parts are given as bytes, large
// ones as a range of an open file, which libzip reads only while the archive is written, so no
// part need ever be in memory whole. The archive goes straight into the file: no second temporary
// file, no rename of its own.
class Docx_Package {
public:
    Docx_Package() = default;
    ~Docx_Package();
    Docx_Package(const Docx_Package &) = delete;
    Docx_Package &operator=(const Docx_Package &) = delete;

    // Whether libzip, loaded by the first call, is there to write packages.
    static bool Available();

    // Starts an empty archive that Close writes over the file's content. False when the file
    // cannot be opened for writing, or libzip is not available (errno ELIBACC).
    bool Open(const std::string &file);

    // A part taken from bytes (kept until Close) or from length bytes at offset of the open
    // descriptor fd (read when Close writes the archive). Parts that are compressed already,
    // pictures, are stored as they are. False when libzip refuses the part.
    bool Add_Bytes(const std::string &name, QByteArray bytes);
    bool Add_Range(const std::string &name, int fd, int64_t offset, int64_t length, bool compress);

    // Writes the archive. keep_going is asked now and then while it is written (false stops it,
    // leaving the file's content undefined: the caller's replacement throws it away).
    Export_Result Close(const std::function<bool()> &keep_going);

private:
    bool Added(zip_t *archive, const std::string &name, struct zip_source *source, bool compress);

    zip_t *Archive = nullptr;
    int Out = -1;
    std::deque<QByteArray> Kept;
    std::function<bool()> Keep_Going;
    bool Stopped = false;
};
