#pragma once

// A fixture with an empty folder of its own for each test of the platform seams, removed after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace platform_test {

// The unprivileged user that root gives files and folders to, as another user of the machine.
constexpr uid_t Nobody = 65534;

class Scratch_Folder : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps runs in parallel checkouts apart.
        const auto *info = testing::UnitTest::GetInstance()->current_test_info();
        Root = std::filesystem::path(testing::TempDir()) / ("tk360r-platform-" + std::to_string(getpid())) / info->name();
        std::filesystem::remove_all(Root);
        std::filesystem::create_directories(Root);
    }
    void TearDown() override { std::filesystem::remove_all(Root.parent_path()); }

    std::filesystem::path Root;
};

} // namespace platform_test
