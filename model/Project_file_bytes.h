#pragma once

#include "Little_endian.h"

#include <cstdint>
#include <ios>
#include <iosfwd>

// The project file's items as bytes on a stream: 32-bit little-endian numbers and runs of raw bytes.

// 4 raw bytes, little-endian; true when the stream is not in a failed state afterwards.
bool Read_Int32(std::istream &in, int32_t &value);
// Reads up to count bytes straight from the stream's buffer; a short read puts the stream in
// the failed state. The number of bytes read.
std::streamsize Read_Bytes(std::istream &in, char *bytes, std::streamsize count);
bool Write_Int32(std::ostream &out, int32_t value);
