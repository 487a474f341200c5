#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A folder of the program's own that no other user may change, such as the folder of the
// recovery copies: when create is true, created readable by its owner only where it is missing
// (with the folders above it); refused when it is a link, is not the user's own, or others may write to it, since
// another user could then plant links or files in it.
// The descriptor of the folder, or -1 with the reason in error: an errno, or EPERM for a folder
// that is not the user's or that others may write to.
int Open_Private_Folder(const std::filesystem::path &path, bool create, int &error);

// The entries of a folder open at descriptor folder are reached by name relative to the
// descriptor, so that nothing done to the folder's own name redirects them.

// The names in the folder, "." and ".." left out.
std::vector<std::string> Folder_Entries(int folder);

// Removes the file name from the folder; a missing one is no failure.
void Remove_Entry(int folder, const std::string &name);

// Renames from to to within the folder, replacing what has that name, or with only_new refusing
// (EEXIST) where something has it. 0, or the errno of the failure.
int Rename_Entry(int folder, const std::string &from, const std::string &to, bool only_new);

// At most most bytes of the file name in the folder, a link not followed and a pipe not waited
// on; empty when it cannot be read.
std::string Read_Entry(int folder, const std::string &name, std::size_t most);
