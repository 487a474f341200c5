#pragma once

#include <memory>
#include <string>

class QGuiApplication;

// Drawing text (a report, a chart's labels) needs fonts, which need a QGuiApplication; a display it
// does not need. For a command that runs without windows: an off-screen application when the
// process has no application object yet (keep it while drawing), nothing when it has one of the
// GUI kind, and nothing with the reason in error when it runs a plain QCoreApplication.
std::unique_ptr<QGuiApplication> Start_Offscreen_Gui_If_Needed(std::string &error);
