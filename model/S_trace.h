#pragma once

// printf-style diagnostic trace for developers; one call gives at most 2047 characters, and
// every line ends with a newline (one is added where the text has none). Written to standard
// error, and only once switched on: the program does so from its logging category tk360r.trace.
void Trace_Message(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Off at start. Safe to call from any thread.
void Set_Trace_Enabled(bool enabled);
bool Trace_Enabled();
