#pragma once

#include <string>

// The process-wide application folder: the working directory at start, not the executable's
// folder; the report template is looked for there first. Nothing is created in it.
class Depth_Config {
public:
    static Depth_Config &Get_Instance();

    void Set_Application_Dir(const std::string &dir) { Application_Dir = dir; }
    std::string Get_Application_Dir() const { return Application_Dir; }

    // The settings file in a configuration folder (empty for none): the one rule for its name.
    static std::string Config_File_In(const std::string &setting_dir);

    virtual ~Depth_Config() = default;

private:
    Depth_Config() = default;

    std::string Application_Dir;
};
