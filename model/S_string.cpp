#include "S_string.h"

#include "Project_file_bytes.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace {

// Texts are read in chunks so that a corrupt length never allocates more than the file holds.
constexpr int32_t Read_Chunk = 64 * 1024;

}

void S_String::Assign(const char *text)
{
    Bytes.assign(text ? text : "");
}

void S_String::Assign(const std::string &bytes)
{
    Bytes.assign(bytes, 0, bytes.find('\0'));
}

bool S_String::Load_From_Stream(std::istream &in)
{
    int32_t length = 0;
    if (!Read_Int32(in, length) || length < 0)
        return false;
    std::string buffer;
    for (int32_t done = 0; done < length;) {
        const int32_t piece = std::min(Read_Chunk, length - done);
        buffer.resize(static_cast<std::size_t>(done + piece));
        if (Read_Bytes(in, buffer.data() + done, piece) != piece)
            return false;
        done += piece;
    }
    buffer.resize(std::min(buffer.size(), buffer.find('\0'))); // a zero byte ends the text
    Bytes = std::move(buffer);
    return true;
}

bool S_String::Save_To_Stream(std::ostream &out) const
{
    if (Bytes.size() > static_cast<std::size_t>(INT32_MAX)) // the length field could not hold it
        return false;
    if (!Write_Int32(out, static_cast<int32_t>(Bytes.size())))
        return false;
    return static_cast<bool>(out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size())));
}
