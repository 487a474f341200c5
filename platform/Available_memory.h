#pragma once

#include <cstdint>

// About how many more bytes this process can allocate: the least of what its address-space and
// data limits leave, what its control group's memory limit leaves, and what the system has
// available (free memory it can reclaim, and free swap). INT64_MAX when nothing sets a bound.
int64_t Available_Memory();
