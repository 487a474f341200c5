#pragma once

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The one application object the widget tests need: made before the first test and gone
// before the program exits (destroying it among the exit-time statics crashes Qt). Settings
// and recovery copies go to per-user folders in a scratch folder, never the real home.
class Gui_Test_Environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        Home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", Home->filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", Home->filePath(QStringLiteral("data")).toLocal8Bit());
        App = std::make_unique<QApplication>(Argc, Argv);
    }
    void TearDown() override
    {
        App.reset();
        Home.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> Home;
    int Argc = 1;
    char Name[16] = "tk360r_ui_test";
    char *Argv[2] = {Name, nullptr};
    std::unique_ptr<QApplication> App;
};

// Inline, so a test program registers it once however many of its files include this.
inline ::testing::Environment *const Gui_Test_Environment_Instance =
    ::testing::AddGlobalTestEnvironment(new Gui_Test_Environment);
