#include "Project_file_bytes.h"

#include <istream>
#include <ostream>

std::streamsize Read_Bytes(std::istream &in, char *bytes, std::streamsize count)
{
    // The stream buffer is used directly: a project file holds millions of small items, and
    // istream::read costs a sentry for each.
    if (!in.good() || !in.rdbuf()) {
        in.setstate(std::ios::failbit);
        return 0;
    }
    const std::streamsize got = count > 0 ? in.rdbuf()->sgetn(bytes, count) : 0;
    if (got < count)
        in.setstate(std::ios::eofbit | std::ios::failbit);
    return got;
}

bool Read_Int32(std::istream &in, int32_t &value)
{
    unsigned char bytes[4];
    if (Read_Bytes(in, reinterpret_cast<char *>(bytes), 4) != 4)
        return false;
    value = Decode_Int32(bytes);
    return true;
}

bool Write_Int32(std::ostream &out, int32_t value)
{
    unsigned char bytes[4];
    Encode_Int32(value, bytes);
    return static_cast<bool>(out.write(reinterpret_cast<const char *>(bytes), 4));
}
