#pragma once

// What the fuzz harnesses share: a failed property stops the run the way a sanitizer finding
// does, and a scratch folder of the process's own on a memory file system where there is one.

#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzz {

// The message goes where the sanitizers report (libFuzzer keeps that open when the harness's own
// output is closed with -close_fd_mask); the abort makes libFuzzer save the input that did it.
[[noreturn]] inline void Fail(const char *property)
{
    const std::string summary = std::string("property does not hold: ") + property;
    __sanitizer_report_error_summary(summary.c_str());
    __sanitizer_print_stack_trace();
    std::abort();
}

inline void Require(bool holds, const char *property)
{
    if (!holds)
        Fail(property);
}

class Scratch_Folder {
public:
    explicit Scratch_Folder(const std::string &name)
    {
        std::error_code error;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, error) || access(base.c_str(), W_OK) != 0)
            base = std::filesystem::temp_directory_path();
        Folder = base / ("tk360r-fuzz-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(Folder, error);
        std::filesystem::create_directories(Folder, error);
        Require(!error, "the scratch folder can be made");
    }
    ~Scratch_Folder()
    {
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
    Scratch_Folder(const Scratch_Folder &) = delete;
    Scratch_Folder &operator=(const Scratch_Folder &) = delete;

    std::string Path(const std::string &leaf) const { return (Folder / leaf).string(); }
    const std::filesystem::path &Folder_Path() const { return Folder; }

    // Writes the bytes to leaf, replacing what was there, and returns its path.
    std::string Write(const std::string &leaf, const uint8_t *data, std::size_t size) const
    {
        const std::string path = Path(leaf);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        out.close();
        Require(out.good(), "the input can be written to the scratch folder");
        return path;
    }

private:
    std::filesystem::path Folder;
};

} // namespace fuzz
