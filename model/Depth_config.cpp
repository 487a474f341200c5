#include "Depth_config.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
constexpr const char *Separator = "\\";
#else
constexpr const char *Separator = "/";
#endif

} // namespace

Depth_Config &Depth_Config::Get_Instance()
{
    static Depth_Config instance;
    return instance;
}

void Depth_Config::Set_Application_Dir(const std::string &dir)
{
    Application_Dir = dir;
    Setting_Dir = Application_Dir + Separator + "Setting";
    Config_File = Setting_Dir + Separator + "Config.ini";
#ifdef _WIN32
    (void)_mkdir(Setting_Dir.c_str());
#else
    (void)mkdir(Setting_Dir.c_str(), 0777);
#endif
}
