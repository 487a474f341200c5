#pragma once

#include "tests/Application_test_environment.h"

#include <QCoreApplication>

// The session's tests run with a QCoreApplication only: no widgets, no windowing system.
// Inline, so a test program registers it once however many of its files include this.
inline ::testing::Environment *const Core_Test_Environment_Instance =
    ::testing::AddGlobalTestEnvironment(new Application_Test_Environment<QCoreApplication>("tk360r_session_test"));
