#pragma once

#include <string>

// Whether a file that a process of the program keeps (the temporary file of a save, a recovery
// copy) is still in use. Its process holds an advisory lock (flock) on it for as long as it
// lives, and the lock goes with the process however it ends. The lock also holds across
// process-id namespaces and containers on one machine, and across machines on a network share
// that passes locks on; a process id would be judged wrongly there, and after a reboot.

// Takes the lock on a file this process has just created; false when another process holds it.
bool Lock_File(int descriptor);

// Opens the entry name in folder without following a link (a folder when directory is true,
// otherwise a regular file) and takes its lock. The descriptor, holding the lock, when no one
// else holds it and name still refers to the file locked; -1 otherwise. Another descriptor of
// this process that holds the lock counts as someone else.
int Lock_Unused(int folder, const std::string &name, bool directory = false);

// Whether the entry name in folder is still the file open at descriptor.
bool Same_File(int folder, const std::string &name, int descriptor);
