#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// The one application object the widget tests need: made before the first test and gone
// before the program exits (destroying it among the exit-time statics crashes Qt).
class Gui_Test_Environment : public ::testing::Environment {
public:
    void SetUp() override { App = std::make_unique<QApplication>(Argc, Argv); }
    void TearDown() override { App.reset(); }

private:
    int Argc = 1;
    char Name[16] = "tk360r_ui_test";
    char *Argv[2] = {Name, nullptr};
    std::unique_ptr<QApplication> App;
};

// Inline, so a test program registers it once however many of its files include this.
inline ::testing::Environment *const Gui_Test_Environment_Instance =
    ::testing::AddGlobalTestEnvironment(new Gui_Test_Environment);
