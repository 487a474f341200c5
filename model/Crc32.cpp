#include "model/Crc32.h"

#include "model/Little_endian.h"

#include <array>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// The running value over left bytes from next, eight at a time, then the rest one at a time.
uint32_t Crc_By_Tables(uint32_t crc, const unsigned char *next, std::size_t left)
{
    for (; left >= 8; next += 8, left -= 8) {
        const uint32_t low = Decode_Uint32(next) ^ crc;
        const uint32_t high = Decode_Uint32(next + 4);
        crc = Tables[7][low & 0xFF] ^ Tables[6][low >> 8 & 0xFF] ^ Tables[5][low >> 16 & 0xFF] ^ Tables[4][low >> 24] ^
              Tables[3][high & 0xFF] ^ Tables[2][high >> 8 & 0xFF] ^ Tables[1][high >> 16 & 0xFF] ^ Tables[0][high >> 24];
    }
    for (; left > 0; ++next, --left)
        crc = Tables[0][(crc ^ *next) & 0xFF] ^ crc >> 8;
    return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TK360R_CRC_BY_CARRY_LESS 1

#define TK360R_FOLDING __attribute__((target("pclmul,sse4.1")))

TK360R_FOLDING __m128i Load_Block(const unsigned char *&next)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(next));
    next += 16;
    return block;
}

// value moved on by as many bits as the constants stand for, added to with.
TK360R_FOLDING __m128i Fold(__m128i value, __m128i constants, __m128i with)
{
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(value, constants, 0x00), _mm_clmulepi64_si128(value, constants, 0x11)), with);
}

// The running value over 16-byte blocks (at least four), folded by carry-less multiplication, as
// Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ" gives it: sixteen bytes
// take a few instructions where the tables take a load for every byte, several times the speed.
// Each constant is x to a power modulo the polynomial, bit-reflected.
TK360R_FOLDING uint32_t Crc_By_Folding(uint32_t crc, const unsigned char *next, std::size_t blocks)
{
    __m128i a = _mm_xor_si128(Load_Block(next), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i b = Load_Block(next), c = Load_Block(next), d = Load_Block(next);
    blocks -= 4;
    const __m128i by_64 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    for (; blocks >= 4; blocks -= 4) {
        a = Fold(a, by_64, Load_Block(next));
        b = Fold(b, by_64, Load_Block(next));
        c = Fold(c, by_64, Load_Block(next));
        d = Fold(d, by_64, Load_Block(next));
    }
    const __m128i by_16 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    a = Fold(a, by_16, b);
    a = Fold(a, by_16, c);
    a = Fold(a, by_16, d);
    for (; blocks > 0; --blocks)
        a = Fold(a, by_16, Load_Block(next));
    // 128 bits to 64, then to 32 with 32 zero bits appended, then Barrett's reduction.
    const __m128i low_32 = _mm_set_epi32(0, 0, 0, -1);
    a = _mm_xor_si128(_mm_clmulepi64_si128(a, by_16, 0x10), _mm_srli_si128(a, 8));
    a = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(a, low_32), _mm_set_epi64x(0, 0x163cd6124), 0x00),
                      _mm_srli_si128(a, 4));
    const __m128i polynomial = _mm_set_epi64x(0x1f7011641, 0x1db710641); // its quotient, and it
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(a, low_32), polynomial, 0x10), low_32);
    t = _mm_xor_si128(_mm_clmulepi64_si128(t, polynomial, 0x00), a);
    return static_cast<uint32_t>(_mm_extract_epi32(t, 1));
}

bool Can_Fold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif

} // namespace

uint32_t Crc32(std::string_view bytes)
{
    const auto *next = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t left = bytes.size();
    uint32_t crc = 0xFFFFFFFF;
#ifdef TK360R_CRC_BY_CARRY_LESS
    constexpr std::size_t Fewest_Folded = 64;
    if (left >= Fewest_Folded && Can_Fold()) {
        const std::size_t blocks = left / 16;
        crc = Crc_By_Folding(crc, next, blocks);
        next += blocks * 16, left -= blocks * 16;
    }
#endif
    return ~Crc_By_Tables(crc, next, left);
}
