#include "model/Project_extension.h"

#include "model/Crc32.h"
#include "model/Depth_project.h"
#include "model/Extension_payload.h"
#include "model/Project_file_bytes.h"
#include "model/Work_beside.h"

#include <ostream>
#include <string>
#include <string_view>

namespace {

void Append_Uint32(std::string &bytes, uint32_t value)
{
    unsigned char encoded[4];
    Encode_Int32(static_cast<int32_t>(value), encoded);
    bytes.append(reinterpret_cast<const char *>(encoded), 4);
}

uint32_t Uint32_At(std::string_view bytes, std::size_t at)
{
    return Decode_Uint32(reinterpret_cast<const unsigned char *>(bytes.data()) + at);
}

// The problem of a block that begins with the magic, the checksum aside, or none; the payload
// then lies after the header.
Extension_Problem Check_Framing(std::string_view block)
{
    Extension_Problem problem;
    if (block.size() < Extension_Header_Size) {
        problem.What = Extension_Problem::Cut_Short;
        problem.Value = static_cast<int64_t>(block.size());
        return problem;
    }
    const uint32_t version = Uint32_At(block, 8);
    const uint32_t length = Uint32_At(block, 12);
    if (version > Extension_Version) {
        problem.What = Extension_Problem::Newer_Version;
        problem.Value = version;
    } else if (version < Extension_Version) {
        problem.What = Extension_Problem::Bad_Content;
        problem.Detail = "格式版本为 0";
    } else if (length > Largest_Extension_Payload) {
        problem.What = Extension_Problem::Too_Large;
        problem.Value = length;
    } else if (block.size() - Extension_Header_Size < std::size_t{length} + 4) {
        problem.What = Extension_Problem::Cut_Short;
        problem.Value = static_cast<int64_t>(block.size());
    }
    return problem;
}

} // namespace

void Take_Extension_Block(std::string_view bytes, Depth_Project &project, std::size_t first)
{
    project.Details = Inspection_Details();
    project.Rule = Default_Rule();
    project.Extension = Extension_State();
    if (bytes.substr(0, Extension_Magic.size()) != Extension_Magic)
        return; // not a block of ours: ignored, as any bytes after the last record always were
    Extension_Problem problem = Check_Framing(bytes);
    if (problem.What == Extension_Problem::None) {
        const auto payload = bytes.substr(Extension_Header_Size, Uint32_At(bytes, 12));
        const uint32_t stored = Uint32_At(bytes, Extension_Header_Size + payload.size());
        // A large payload is read while its checksum is computed; what it gave is taken back when
        // the checksum fails.
        auto intact = Start_Beside([payload, stored] { return Crc32(payload) == stored; },
                                   payload.size() >= Smallest_Work_Beside);
        const bool taken = Take_Extension_Payload(payload, project, first, problem.Detail);
        if (!intact.get()) {
            if (taken)
                Forget_Extension_Payload(project, first);
            problem = Extension_Problem();
            problem.What = Extension_Problem::Checksum_Fails;
        } else if (taken) {
            return;
        } else {
            problem.What = Extension_Problem::Bad_Content;
        }
    }
    project.Extension.Unreadable_Block = std::string(bytes);
    project.Extension.Problem = std::move(problem);
}

std::string Extension_Block_Of(const Depth_Project &project)
{
    if (project.Extension.Read_Only())
        return project.Extension.Unreadable_Block;
    if (!Holds_Extended_Data(project))
        return {};
    std::string block(Extension_Magic);
    Append_Uint32(block, Extension_Version);
    Append_Uint32(block, 0); // the payload's length, filled in below
    Append_Extension_Payload(block, project);
    const auto payload = std::string_view(block).substr(Extension_Header_Size);
    const uint32_t crc = Crc32(payload);
    unsigned char length[4];
    Encode_Int32(static_cast<int32_t>(payload.size()), length);
    block.replace(12, 4, reinterpret_cast<const char *>(length), 4);
    Append_Uint32(block, crc);
    return block;
}

std::future<std::string> Start_Extension_Block(const Depth_Project &project)
{
    // Below some thousands of components a thread costs more than it saves.
    constexpr std::size_t Bytes_Per_Component = 64;
    return Start_Beside([&project] { return Extension_Block_Of(project); },
                        project.Elements.size() >= Smallest_Work_Beside / Bytes_Per_Component);
}

bool Write_Extension(std::ostream &out, const Depth_Project &project, const std::string &block)
{
    // A payload larger than a reader takes would be refused on the next load.
    if (!project.Extension.Read_Only() && block.size() > Extension_Header_Size + Largest_Extension_Payload + 4)
        return false;
    return static_cast<bool>(out.write(block.data(), static_cast<std::streamsize>(block.size())));
}
