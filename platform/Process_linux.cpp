/*
 * Gives the id from getpid as a plain int.
 */
#include "platform/Process.h"

#include <unistd.h>

int Process_Id()
{
    return static_cast<int>(::getpid());
}
