#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// The one application object a Qt test program needs (QApplication for the windows,
// QCoreApplication for what runs without them): made before the first test and gone before the
// program exits (destroying it among the exit-time statics crashes Qt). Settings and recovery
// copies go to per-user folders in a scratch folder, never the real home.
template <class Application> class Application_Test_Environment : public ::testing::Environment {
public:
    // name is the program's name as Qt sees it (at most 31 bytes).
    explicit Application_Test_Environment(const char *name) { std::strncpy(Name, name, sizeof Name - 1); }

    void SetUp() override
    {
        Home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", Home->filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", Home->filePath(QStringLiteral("data")).toLocal8Bit());
        App = std::make_unique<Application>(Argc, Argv);
    }
    void TearDown() override
    {
        App.reset();
        Home.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> Home;
    int Argc = 1;
    char Name[32] = {};
    char *Argv[2] = {Name, nullptr};
    std::unique_ptr<Application> App;
};
