#pragma once

#include "tests/Application_test_environment.h"

#include <QApplication>

// Inline, so a test program registers it once however many of its files include this.
inline ::testing::Environment *const Gui_Test_Environment_Instance =
    ::testing::AddGlobalTestEnvironment(new Application_Test_Environment<QApplication>("tk360r_ui_test"));
