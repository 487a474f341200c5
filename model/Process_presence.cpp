/*
 * Tells whether a process id is in use by probing it with signal 0, which delivers nothing.
 */
#include "Process_presence.h"

#include <cerrno>
#include <csignal>

#include <unistd.h>

long Current_Process_Id()
{
    return static_cast<long>(::getpid());
}

bool Process_Is_Running(long pid)
{
    // kill takes zero and negative ids as process groups, so they are ruled out first.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}
