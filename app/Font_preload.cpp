#include "app/Font_preload.h"

#include "platform/Font_configuration.h"

#include <QFontDatabase>
#include <QStringList>

Font_Preload::Font_Preload()
{
    if (!Side_Thread::Useful())
        return;
    Reading.emplace([started = Application_Started.get_future().share()] {
        Read_Font_Configuration();
        if (started.get())
            QFontDatabase::families();
    });
}

Font_Preload::~Font_Preload()
{
    Wait();
}

void Font_Preload::Fill_Font_Database()
{
    if (Told)
        return;
    Told = true;
    Application_Started.set_value(true);
}

void Font_Preload::Wait()
{
    if (!Told) {
        Told = true;
        Application_Started.set_value(false);
    }
    if (Reading)
        Reading->Join();
}
