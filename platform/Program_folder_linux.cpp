#include "platform/Program_folder.h"

#include <system_error>

std::filesystem::path Program_Folder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}
