#include "S_trace.h"

#include <cstdarg>
#include <cstdio>

void Trace_Message(const char *format, ...)
{
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    std::fputs(buffer, stderr);
}
