#include "Depth_config.h"

Depth_Config &Depth_Config::Get_Instance()
{
    static Depth_Config instance;
    return instance;
}

void Depth_Config::Set_Setting_Dir(const std::string &dir)
{
    Setting_Dir = dir;
    Config_File = dir.empty() ? std::string() : Setting_Dir + "/Config.ini";
}
