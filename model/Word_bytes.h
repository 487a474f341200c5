#pragma once

#include <cstdint>

// Eight bytes at a time in one word, for going through texts of megabytes.

constexpr uint64_t Each_Byte(unsigned char byte)
{
    return 0x0101010101010101u * byte;
}

// Whether one of the eight bytes is zero; never wrong when it says none.
constexpr bool Has_Zero_Byte(uint64_t bytes)
{
    return ((bytes - Each_Byte(0x01)) & ~bytes & Each_Byte(0x80)) != 0;
}
