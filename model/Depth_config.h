#pragma once

#include <string>

// The process-wide application folders. Application_Dir is the working directory at start,
// not the executable's folder: the report template and the Setting folder live there.
class Depth_Config {
public:
    static Depth_Config &Get_Instance();

    // Records the folder, derives Setting_Dir and Config_File and creates the Setting folder
    // (a single folder; a failure is no error).
    void Set_Application_Dir(const std::string &dir);

    std::string Get_Application_Dir() const { return Application_Dir; }
    std::string Get_Setting_Dir() const { return Setting_Dir; }
    std::string Get_Config_File() const { return Config_File; }

    virtual ~Depth_Config() = default;

private:
    Depth_Config() = default;

    std::string Application_Dir;
    std::string Setting_Dir;
    std::string Config_File; // formed, never opened
};
