#pragma once

#include <functional>
#include <string>

// Writes a file so that it appears whole or not at all. write is given the name of a new,
// empty file beside the target (in the same folder, so the rename stays within one file
// system), readable by its owner only, and returns whether it wrote everything; that file is
// pushed to the disk, takes the mode of the file it replaces (or of a new file) and only then
// is renamed over the target. A failed write, an exception or a failed rename leaves the old
// file untouched and no temporary file behind; temporary files that a killed process left in
// the folder are removed. A file the user may not write to is not replaced; writing through a
// symbolic link replaces the file it points to; devices and pipes are written in place.
bool Replace_File(const std::string &path, const std::function<bool(const std::string &file)> &write);
