/*
 * Creates the single instance on first use; no configuration folder gives no settings path.
 */
#include "model/Depth_config.h"

Depth_Config &Depth_Config::Get_Instance()
{
    static Depth_Config instance;
    return instance;
}

std::string Depth_Config::Config_File_In(const std::string &setting_dir)
{
    return setting_dir.empty() ? std::string() : setting_dir + "/Config.ini";
}
