#pragma once

#include <string>
#include <vector>

class Depth_Project;

// What a command that reads a project without asking anyone tells about it (UTF-8, one text a
// line): an extension block that could not be read, an instrument calibration that has run out.
std::vector<std::string> Project_Warnings(const Depth_Project &project);
