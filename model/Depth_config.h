#pragma once

#include <string>

// The process-wide application folders. Application_Dir is the working directory at start,
// not the executable's folder: the report template is looked for there first. Setting_Dir is
// the per-user configuration folder (~/.config/tk360r), where Config_File is kept; neither is
// created here, only by whatever first writes a setting, so starting the program leaves the
// working folder and the home folder as they were.
class Depth_Config {
public:
    static Depth_Config &Get_Instance();

    void Set_Application_Dir(const std::string &dir) { Application_Dir = dir; }
    // Records the configuration folder and derives Config_File ("Config.ini" in it).
    void Set_Setting_Dir(const std::string &dir);

    std::string Get_Application_Dir() const { return Application_Dir; }
    std::string Get_Setting_Dir() const { return Setting_Dir; }
    // The one path of the program's settings file; empty until Set_Setting_Dir.
    std::string Get_Config_File() const { return Config_File; }
    // The settings file in a configuration folder (empty for none): the one rule for its name.
    static std::string Config_File_In(const std::string &setting_dir);

    virtual ~Depth_Config() = default;

private:
    Depth_Config() = default;

    std::string Application_Dir;
    std::string Setting_Dir;
    std::string Config_File;
};
