#pragma once

#include "model/Little_endian.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string_view>

// The project file's items as bytes: 32-bit little-endian numbers and runs of raw bytes.

// Walks the bytes of a project file for its parser: bytes already in memory where they lie, or a
// stream read no further than asked, so that it stands right after the last item taken.
class Project_File_Reader {
public:
    // The buffer of a stream: larger than any item a parser asks for at once, except texts, which
    // are taken in pieces of Capacity() when longer.
    static constexpr std::size_t Smallest_Buffer = 64 * 1024;

    explicit Project_File_Reader(std::istream &in);
    explicit Project_File_Reader(std::string_view bytes);
    ~Project_File_Reader();
    Project_File_Reader(const Project_File_Reader &) = delete;
    Project_File_Reader &operator=(const Project_File_Reader &) = delete;

    // The most bytes that Ensure can make available at once.
    std::size_t Capacity() const { return Buffer_Size; }
    // True when the next count bytes (at most Capacity()) lie together at Here(); false when
    // the input ends or fails before them, with the Available() bytes that are left at Here().
    bool Ensure(std::size_t count) { return static_cast<std::size_t>(End - Next) >= count || Fill(count); }
    const unsigned char *Here() const { return Next; }
    std::size_t Available() const { return static_cast<std::size_t>(End - Next); }
    void Skip(std::size_t count) { Next += count; }
    // Bytes taken since the start of the input.
    int64_t Offset() const { return Taken_Before + (Next - Start); }

    bool Read_Int32(int32_t &value)
    {
        if (!Ensure(4))
            return false;
        value = Decode_Int32(Next);
        Next += 4;
        return true;
    }

private:
    bool Fill(std::size_t count);

    std::istream *Stream = nullptr;
    std::size_t Buffer_Size; // bytes in memory have no limit
    std::unique_ptr<unsigned char[]> Buffer;
    const unsigned char *Start = nullptr; // of the bytes in view; Offset() counts from here
    const unsigned char *Next = nullptr;
    const unsigned char *End = nullptr;
    int64_t Taken_Before = 0; // bytes taken before Start
};

bool Write_Int32(std::ostream &out, int32_t value);

// A stream buffer that writes to an open file in pieces of Piece_Size bytes and leaves the file
// open; a write the file takes only in part, or refuses, fails the stream.
class Descriptor_Output : public std::streambuf {
public:
    static constexpr std::size_t Piece_Size = 64 * 1024;

    explicit Descriptor_Output(int file_descriptor);

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Write_Out();

    int File_Descriptor;
    std::unique_ptr<char[]> Buffer;
};
