#pragma once

#include <string>

struct Extension_Problem;

// What is wrong with a project file's extension block and what became of it, in UTF-8, for the
// warning after an open; empty when nothing is wrong.
std::string Extension_Problem_Text(const Extension_Problem &problem);
// Its first sentence alone: what is wrong with the block.
std::string Extension_Problem_Cause(const Extension_Problem &problem);
