#pragma once

// printf-style diagnostic trace; one call gives at most 2047 characters. No newline is added.
// Written to standard error (the debugger output channel on Windows).
void Trace_Message(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
