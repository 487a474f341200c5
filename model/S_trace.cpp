#include "S_trace.h"

#include <cstdarg>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

void Trace_Message(const char *format, ...)
{
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
#ifdef _WIN32
    OutputDebugStringA(buffer);
#else
    std::fputs(buffer, stderr);
#endif
}
