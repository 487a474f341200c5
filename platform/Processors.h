#pragma once

// How many processors this process may run on: those its affinity allows, which may be fewer
// than the machine has (std::thread::hardware_concurrency counts them all). At least 1.
unsigned Usable_Processors();
