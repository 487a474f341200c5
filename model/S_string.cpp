#include "model/S_string.h"

#include "model/Project_file_bytes.h"

#include <algorithm>
#include <istream>
#include <ostream>

void S_String::Assign(const char *text)
{
    Bytes.assign(text ? text : "");
}

void S_String::Assign(const std::string &bytes)
{
    Assign(bytes.data(), bytes.size());
}

void S_String::Assign(const char *bytes, std::size_t length)
{
    // A zero byte ends the text. Names and dates are a few bytes long, where a plain loop is
    // quicker than memchr.
    std::size_t used = 0;
    while (used < length && bytes[used] != '\0')
        ++used;
    Bytes.assign(bytes, used);
}

bool S_String::Load_From_Stream(std::istream &in)
{
    Project_File_Reader reader(in);
    return Load_From(reader);
}

bool S_String::Load_From(Project_File_Reader &in)
{
    int32_t stored_length = 0;
    if (!in.Read_Int32(stored_length) || stored_length < 0)
        return false;
    const auto length = static_cast<std::size_t>(stored_length);
    if (length <= in.Capacity()) {
        if (!in.Ensure(length))
            return false;
        Assign(reinterpret_cast<const char *>(in.Here()), length);
        in.Skip(length);
        return true;
    }
    // A long text is gathered piece by piece, so that a damaged length never allocates more
    // than the file holds.
    std::string gathered;
    while (gathered.size() < length) {
        const std::size_t piece = std::min(in.Capacity(), length - gathered.size());
        if (!in.Ensure(piece))
            return false;
        gathered.append(reinterpret_cast<const char *>(in.Here()), piece);
        in.Skip(piece);
    }
    Assign(gathered);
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
