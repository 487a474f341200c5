#pragma once

// The id of this process, as the system names it.
//
// Whether another process of the program still lives is not judged by its id, which a reboot, a
// container or another machine on a network share would make wrong: the process holds a lock on
// its files for as long as it lives (see File_lock.h).
int Process_Id();
