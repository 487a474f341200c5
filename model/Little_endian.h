#pragma once

#include <cstdint>

// Numbers stored least significant byte first, as in the project file and in the instrument's
// records. Inline: a project's readings pass through these by the million.

inline uint16_t Decode_Uint16(const unsigned char *bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t Decode_Uint32(const unsigned char *bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline int32_t Decode_Int32(const unsigned char *bytes)
{
    return static_cast<int32_t>(Decode_Uint32(bytes));
}

inline void Encode_Int32(int32_t value, unsigned char *bytes)
{
    const auto v = static_cast<uint32_t>(value);
    bytes[0] = static_cast<unsigned char>(v & 0xFF);
    bytes[1] = static_cast<unsigned char>(v >> 8 & 0xFF);
    bytes[2] = static_cast<unsigned char>(v >> 16 & 0xFF);
    bytes[3] = static_cast<unsigned char>(v >> 24 & 0xFF);
}
