#pragma once

#include <string>

// A folder of the program's own that no other user may change, such as the folder of the
// recovery copies: when create is true, created readable by its owner only where it is missing
// (with the folders above it); refused when it is a link, is not the user's own, or others may write to it, since
// another user could then plant links or files in it.
// The descriptor of the folder, or -1 with the reason in error: an errno, or EPERM for a folder
// that is not the user's or that others may write to.
int Open_Private_Folder(const std::string &path, bool create, int &error);
