#pragma once

// Reads the system's font configuration: its files and the caches of the fonts it lists, which
// the first text the program lays out needs. Read once per process; any thread may ask for it.
void Read_Font_Configuration();
