/*
 * Builds the Chinese warning about an extension block in layers: a clause for the kind of problem,
 * a sentence around it, then what became of the data.
 */
#include "model/Extension_problem_text.h"

#include "model/Project_extension.h"

namespace {

std::string What_Is_Wrong(const Extension_Problem &problem)
{
    // A byte count for Cut_Short and Too_Large, but a format version for Newer_Version.
    const std::string value = std::to_string(problem.Value);
    switch (problem.What) {
    case Extension_Problem::None:
        break;
    case Extension_Problem::Checksum_Fails:
        return "校验和不符";
    case Extension_Problem::Cut_Short:
        return "不完整（只有 " + value + " 字节）";
    case Extension_Problem::Newer_Version:
        return "由较新版本的程序写入（格式版本 " + value + "）";
    case Extension_Problem::Too_Large:
        // The shift rounds down to whole MiB: a limit of 1572864 bytes would show as 1.
        return "长度为 " + value + " 字节，超过 " + std::to_string(Largest_Extension_Payload >> 20) + " MiB 的上限";
    case Extension_Problem::Bad_Content:
        return "内容有误：" + problem.Detail;
    }
    return {};
}

} // namespace

std::string Extension_Problem_Cause(const Extension_Problem &problem)
{
    // Without this, None would still give the sentence's subject and full stop.
    if (problem.What == Extension_Problem::None)
        return {};
    return "工程文件中的扩展信息（部位、备注、人员与仪器）" + What_Is_Wrong(problem) + "。";
}

std::string Extension_Problem_Text(const Extension_Problem &problem)
{
    if (problem.What == Extension_Problem::None)
        return {};
    return Extension_Problem_Cause(problem) + "构件已照常打开；这些信息在本工程中只读，保存时原样写回。";
}
