#pragma once

#include "platform/Side_thread.h"

#include <future>
#include <optional>

// The fonts read beside the window's own start: the system's font configuration from the start
// of the program, Qt's font database as soon as the application object exists. The window's first
// text then waits, on the database's lock, only for what is still being read. On a single
// processor nothing is read ahead: the reading would only take turns with the window's.
class Font_Preload {
public:
    Font_Preload();
    ~Font_Preload(); // Wait

    // The QGuiApplication exists: Qt's font database may be filled. Wait must come before the
    // application object goes, which holds the database.
    void Fill_Font_Database();

    // Until the reading has ended; without Fill_Font_Database the database is left to Qt.
    void Wait();

private:
    std::promise<bool> Application_Started;
    bool Told = false;
    std::optional<Side_Thread> Reading; // last: it uses the promise
};
