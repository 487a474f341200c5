#include "model/Crc32.h"

#include "model/Little_endian.h"

#include <array>

namespace {

// Eight tables, so that eight bytes are taken at a time: a large project's extension block is
// checked at several times the speed of one table's byte at a time.
using Crc_Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Crc_Tables Make_Tables()
{
    Crc_Tables tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? 0xEDB88320 ^ crc >> 1 : crc >> 1;
        tables[0][i] = crc;
    }
    for (std::size_t t = 1; t < tables.size(); ++t)
        for (std::size_t i = 0; i < 256; ++i)
            tables[t][i] = tables[t - 1][i] >> 8 ^ tables[0][tables[t - 1][i] & 0xFF];
    return tables;
}

constexpr Crc_Tables Tables = Make_Tables();

} // namespace

uint32_t Crc32(std::string_view bytes)
{
    const auto *next = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t left = bytes.size();
    uint32_t crc = 0xFFFFFFFF;
    for (; left >= 8; next += 8, left -= 8) {
        const uint32_t low = Decode_Uint32(next) ^ crc;
        const uint32_t high = Decode_Uint32(next + 4);
        crc = Tables[7][low & 0xFF] ^ Tables[6][low >> 8 & 0xFF] ^ Tables[5][low >> 16 & 0xFF] ^ Tables[4][low >> 24] ^
              Tables[3][high & 0xFF] ^ Tables[2][high >> 8 & 0xFF] ^ Tables[1][high >> 16 & 0xFF] ^ Tables[0][high >> 24];
    }
    for (; left > 0; ++next, --left)
        crc = Tables[0][(crc ^ *next) & 0xFF] ^ crc >> 8;
    return ~crc;
}
