#include "model/Project_file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>

#include <unistd.h>

namespace {

// Large pieces save system calls; beyond this size a larger buffer no longer pays, as it falls
// out of the processor's caches.
constexpr std::size_t Largest_Buffer = 1024 * 1024;

} // namespace

Project_File_Reader::Project_File_Reader(int file_descriptor, int64_t size)
    : File_Descriptor(file_descriptor),
      Buffer_Size(size > 0 ? std::clamp(static_cast<std::size_t>(size), Smallest_Buffer, Largest_Buffer) : Largest_Buffer),
      Buffer(new unsigned char[Buffer_Size])
{
    Start = Next = End = Buffer.get();
}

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

bool Project_File_Reader::Fill(std::size_t count)
{
    if (!Buffer || count > Buffer_Size)
        return false;
    // What is left moves to the front of the buffer, and the rest of the buffer is filled after it.
    const std::size_t left = Available();
    Taken_Before += Next - Start;
    std::memmove(Buffer.get(), Next, left);
    const std::size_t got = Read_Source(Buffer.get() + left, count - left, Buffer_Size - left);
    Start = Next = Buffer.get();
    End = Next + left + got;
    return Available() >= count;
}

// At least at_least bytes unless the input ends or fails first; a file is read ahead up to
// at_most, a stream never beyond at_least.
std::size_t Project_File_Reader::Read_Source(unsigned char *into, std::size_t at_least, std::size_t at_most)
{
    if (Stream) {
        if (!Stream->good() || !Stream->rdbuf())
            return 0;
        // The stream buffer is used directly: istream::read would cost a sentry for each item.
        const auto got = Stream->rdbuf()->sgetn(reinterpret_cast<char *>(into), static_cast<std::streamsize>(at_least));
        if (got < static_cast<std::streamsize>(at_least))
            Stream->setstate(std::ios::eofbit | std::ios::failbit);
        return static_cast<std::size_t>(got);
    }
    std::size_t got = 0;
    while (got < at_least) {
        const ssize_t piece = ::read(File_Descriptor, into + got, at_most - got);
        if (piece < 0 && errno == EINTR)
            continue;
        if (piece < 0)
            Error = errno;
        if (piece <= 0)
            break;
        got += static_cast<std::size_t>(piece);
    }
    return got;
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
    const char *from = pbase();
    while (from < pptr()) {
        const ssize_t written = ::write(File_Descriptor, from, static_cast<std::size_t>(pptr() - from));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        from += written;
    }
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
