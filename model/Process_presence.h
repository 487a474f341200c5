#pragma once

// Whether a process of the program that left a file behind still runs. A temporary file of
// a save and a recovery copy carry their process's id; only a process that is gone leaves
// such a file for good.
long Current_Process_Id();
// True also for a running process of another user, which may not be signalled.
bool Process_Is_Running(long pid);
