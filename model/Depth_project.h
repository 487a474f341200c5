#pragma once

#include "model/Acceptance_rule.h"
#include "model/Depth_element.h"
#include "model/Inspection_details.h"
#include "model/Project_extension.h"
#include "model/S_string.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class File_Contents;

// Why a project file could not be read.
struct Load_Failure {
    enum Reason {
        Unknown,     // none of those below: an error the load did not expect
        Cannot_Open, // Error, as the system gave it
        Is_Folder,
        Not_A_File, // a pipe or a device, which is never read
        Read_Error, // Error, as the system gave it
        Empty_File,
        Ends_Early,        // the file has only Size bytes
        Bad_Reading_Count, // Value, outside 0..Max_Points
        Bad_Text_Length,   // Value, negative or longer than the whole file
        Not_A_Project,     // the first text already has such a length: the file is something else
        Too_Large,         // Announced components need about Value MB of memory, Size MB are left
        Too_Large_To_Read, // the file's Size bytes are more than the Value bytes of memory left; Error
                           // ENOMEM when memory for them was asked for and not given
    };
    // What was being read: one of the project texts, the component count, or a component.
    enum Place { Project_Text, Component_Count, Component_Name, Component_Date, Component_Numbers,
                 Component_Readings };
    Reason What = Unknown;
    Place Where = Project_Text;
    int64_t Size = 0;      // of the file, in bytes
    int Text = 0;          // the project text (0..11) for Project_Text
    int64_t Component = 0; // the component (from 1) being read
    int64_t Announced = 0; // components the file announces, once read
    int64_t Value = 0;     // the reading count or text length found
    int Error = 0;         // the errno of a failed open or read
};

// The one open project (工程): twelve information texts and the owned component list.
class Depth_Project {
public:
    static constexpr int Text_Count = 12;

    Depth_Project();
    virtual ~Depth_Project();

    Depth_Element *Add_Element();
    Depth_Element *Get_Element(int index) const;
    bool Remove_Element(int index);
    unsigned Element_Count() const { return static_cast<unsigned>(Elements.size()); }
    void Clear_Elements();

    // Reads a project file into this project: the file's texts and inspection details replace
    // ours, its components are appended. True when everything the file announces was read;
    // otherwise failure, when given, tells why. An extension block that cannot be read is no
    // failure: Extension.Problem tells what is wrong with it.
    bool Load_From_File(const std::filesystem::path &path, Load_Failure *failure = nullptr);
    // Writes the project file. The new file is written beside the old one and replaces it
    // only once it is completely written and on the disk; a failed save leaves the old file
    // untouched and no temporary file behind. A file the user may not write is not replaced.
    // error, when given, receives the errno of a failure (see File_Replacement::Error).
    bool Save_To_File(const std::filesystem::path &path, int *error = nullptr) const;
    // The project file's bytes, written to an open file from where it stands (for a caller that
    // replaces the file itself); the file stays open.
    bool Write_To_Descriptor(int file_descriptor) const;

    // The twelve texts by their index in the file (0 = Project_Name ... 11 = Check_Basis).
    S_String &Text(int index);
    const S_String &Text(int index) const;

    S_String Project_Name;
    S_String Report_Serial;
    S_String Agent;
    S_String Report_Date;
    S_String Constructor;
    S_String Check_Date;
    S_String Designer;
    S_String Check_Reason;
    S_String Supervisor;
    S_String Check_Tool;
    S_String Executer;
    S_String Check_Basis;

    std::vector<std::unique_ptr<Depth_Element>> Elements;
    // The rule the project's components and batch are judged by.
    Acceptance_Rule Rule = Default_Rule();

    // The rest of the inspection record, kept in the file's extension block with the components'
    // own fields. A load replaces them as it does the texts.
    Inspection_Details Details;
    Extension_State Extension;

private:
    // Reads the file's bytes into this project; otherwise failure tells why. Bytes already read
    // go back to the system as the reading passes them. too_large: set to a Too_Large failure when
    // the components would not fit in memory.
    bool Load_From(File_Contents &file, Load_Failure &failure, Load_Failure &too_large);
    bool Save_To_Stream(std::ostream &out) const;
};
