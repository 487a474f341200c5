#pragma once

#include <filesystem>

// The folder that holds the running program, links resolved (where an installed template is
// found beside it); empty when the system does not tell.
std::filesystem::path Program_Folder();
