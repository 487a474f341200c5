#pragma once

#include "platform/Side_thread.h"

#include <future>

// The fonts read beside the window's own start: the system's font configuration from the start
// of the program, Qt's font database as soon as the application object exists. The window's first
// text then waits, on the database's lock, only for what is still being read.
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
    Side_Thread Reading; // last: it uses the promise
};
