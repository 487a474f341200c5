#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <iosfwd>
#include <string>

// A text in code page 936 (GBK). It never holds a zero byte: assignment stops at the first one.
class S_String {
public:
    S_String() = default;
    S_String(const char *text) { Assign(text); }
    explicit S_String(const std::string &bytes) { Assign(bytes); }

    S_String &operator=(const char *text) { Assign(text); return *this; }
    S_String &operator=(const std::string &bytes) { Assign(bytes); return *this; }

    const char *c_str() const { return Bytes.c_str(); }
    const std::string &str() const { return Bytes; }
    std::size_t Length() const { return Bytes.size(); }
    bool Empty() const { return Bytes.empty(); }

    // Length-prefixed form of the project file: signed 32-bit little-endian length, then the bytes.
    bool Load_From_Stream(std::istream &in);
    bool Save_To_Stream(std::ostream &out) const;

    friend bool operator==(const S_String &a, const S_String &b) { return a.Bytes == b.Bytes; }

private:
    void Assign(const char *text);
    void Assign(const std::string &bytes);

    std::string Bytes;
};

// The 4 little-endian bytes of a 32-bit number in the project file. Inline: a project's
// readings pass through these by the million.
inline int32_t Decode_Int32(const unsigned char *bytes)
{
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

inline void Encode_Int32(int32_t value, unsigned char *bytes)
{
    const auto v = static_cast<uint32_t>(value);
    bytes[0] = static_cast<unsigned char>(v & 0xFF);
    bytes[1] = static_cast<unsigned char>(v >> 8 & 0xFF);
    bytes[2] = static_cast<unsigned char>(v >> 16 & 0xFF);
    bytes[3] = static_cast<unsigned char>(v >> 24 & 0xFF);
}

// 4 raw bytes, little-endian; true when the stream is not in a failed state afterwards.
bool Read_Int32(std::istream &in, int32_t &value);
// Reads up to count bytes straight from the stream's buffer; a short read puts the stream in
// the failed state. The number of bytes read.
std::streamsize Read_Bytes(std::istream &in, char *bytes, std::streamsize count);
bool Write_Int32(std::ostream &out, int32_t value);
