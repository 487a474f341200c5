#pragma once

#include <cstddef>

// Readies the heap of the calling thread for about that many more bytes in small allocations,
// so that growing it into them costs the allocator no further steps with the system. Memory is
// taken from the system only as the allocations touch it, as before.
void Ready_Thread_Heap(std::size_t bytes);
