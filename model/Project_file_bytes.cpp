#include "model/Project_file_bytes.h"

#include "platform/Open_file.h"

#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

Project_File_Reader::Project_File_Reader(std::istream &in)
    : Stream(&in), Buffer_Size(Smallest_Buffer), Buffer(new unsigned char[Buffer_Size])
{
    Start = Next = End = Buffer.get();
}

Project_File_Reader::Project_File_Reader(std::string_view bytes) : Buffer_Size(SIZE_MAX)
{
    Start = Next = reinterpret_cast<const unsigned char *>(bytes.data());
    End = Next + bytes.size();
}

Project_File_Reader::~Project_File_Reader() = default;

// Reads no further than asked, so that the stream stands right after the last item taken.
bool Project_File_Reader::Fill(std::size_t count)
{
    if (!Stream || count > Buffer_Size)
        return false;
    // What is left moves to the front of the buffer, and the rest of the item is read after it.
    const std::size_t left = Available();
    Taken_Before += Next - Start;
    std::memmove(Buffer.get(), Next, left);
    std::size_t got = 0;
    if (Stream->good() && Stream->rdbuf()) {
        // The stream buffer is used directly: istream::read would cost a sentry for each item.
        const auto wanted = static_cast<std::streamsize>(count - left);
        const auto read = Stream->rdbuf()->sgetn(reinterpret_cast<char *>(Buffer.get() + left), wanted);
        if (read < wanted)
            Stream->setstate(std::ios::eofbit | std::ios::failbit);
        got = static_cast<std::size_t>(read);
    }
    Start = Next = Buffer.get();
    End = Next + left + got;
    return Available() >= count;
}

bool Write_Int32(std::ostream &out, int32_t value)
{
    unsigned char bytes[4];
    Encode_Int32(value, bytes);
    return static_cast<bool>(out.write(reinterpret_cast<const char *>(bytes), 4));
}

Descriptor_Output::Descriptor_Output(int file_descriptor)
    : File_Descriptor(file_descriptor), Buffer(new char[Piece_Size])
{
    setp(Buffer.get(), Buffer.get() + Piece_Size);
}

bool Descriptor_Output::Write_Out()
{
    if (!Write_All(File_Descriptor, pbase(), static_cast<std::size_t>(pptr() - pbase())))
        return false;
    setp(Buffer.get(), Buffer.get() + Piece_Size);
    return true;
}

Descriptor_Output::int_type Descriptor_Output::overflow(int_type c)
{
    if (!Write_Out())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
}

int Descriptor_Output::sync()
{
    return Write_Out() ? 0 : -1;
}
