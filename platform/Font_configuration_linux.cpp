#include "platform/Font_configuration.h"

#include <fontconfig/fontconfig.h>

void Read_Font_Configuration()
{
    // The configuration Qt's font database then finds loaded.
    FcInit();
}
