/*
 * Formats printf-style messages into a fixed buffer and writes them to standard error while a
 * shared atomic switch is on.
 */
#include "model/S_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<bool> Enabled{false};

} // namespace

void Set_Trace_Enabled(bool enabled)
{
    Enabled = enabled;
}

bool Trace_Enabled()
{
    return Enabled;
}

void Trace_Message(const char *format, ...)
{
    if (!Enabled)
        return;
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    // Longer text is cut to fit, so the length is measured from the buffer afterwards.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    const std::size_t length = std::strlen(buffer);
    // Lines written separately must not run together.
    std::fputs(buffer, stderr);
    if (length == 0 || buffer[length - 1] != '\n')
        std::fputc('\n', stderr);
}
