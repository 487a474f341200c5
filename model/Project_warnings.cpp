/*
 * Gathers the extension block's problem and the calibration's expiry, in that order, dropping
 * empty texts, so a project with neither gives an empty list.
 */
#include "model/Project_warnings.h"

#include "model/Calibration_check.h"
#include "model/Depth_project.h"
#include "model/Extension_problem_text.h"

std::vector<std::string> Project_Warnings(const Depth_Project &project)
{
    std::vector<std::string> warnings;
    for (std::string text : {Extension_Problem_Text(project.Extension.Problem),
                             Calibration_Expiry_Text_Today(project.Details)})
        if (!text.empty())
            warnings.push_back(std::move(text));
    return warnings;
}
