#pragma once

#include "model/Depth_element.h"

#include <array>

// One stored record as the instrument sends it, little-endian:
//   0  name, code page 936, zero-ended when shorter than 10 bytes
//  10  test date packed as day (bits 0-4), month (5-8), years since 1980 (9-15)
//  12  design thickness    14  number of readings    16  mean thickness
//  20  pass ratio (float)  56  100 readings of 16 bits
constexpr int Instrument_Record_Size = 256;
using Instrument_Record = std::array<unsigned char, Instrument_Record_Size>;

// The component a record describes, with its statistics computed. Any 256 bytes decode:
// more than Max_Points readings are limited to Max_Points.
Depth_Element Decode_Record(const Instrument_Record &record);
