#include "model/Project_extension.h"

#include "model/Crc32.h"
#include "model/Depth_project.h"
#include "model/Extension_payload.h"
#include "model/Project_file_bytes.h"
#include "model/Word_bytes.h"
#include "model/Work_beside.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// The block that begins with the magic, read: its problem, and what its payload gives for that many
// components when it has none.
Extension_Problem Read_Block(std::string_view block, std::size_t components, Payload_Contents &contents,
                             std::size_t smallest_part = Smallest_Work_Beside)
{
    Extension_Problem problem = Check_Framing(block);
    if (problem.What != Extension_Problem::None)
        return problem;
    const auto payload = block.substr(Extension_Header_Size, Uint32_At(block, 12));
    const uint32_t stored = Uint32_At(block, Extension_Header_Size + payload.size());
    // A large payload is read while its checksum is computed.
    auto intact =
        Start_Beside([payload, stored] { return Crc32(payload) == stored; }, payload.size() >= Smallest_Work_Beside);
    if (!Read_Extension_Payload(payload, components, contents, problem.Detail, smallest_part))
        problem.What = Extension_Problem::Bad_Content;
    if (!intact.get()) {
        problem = Extension_Problem();
        problem.What = Extension_Problem::Checksum_Fails;
    }
    return problem;
}

void Reset_Extension(Depth_Project &project)
{
    project.Details = Inspection_Details();
    project.Rule = Default_Rule();
    project.Extension = Extension_State();
}

// Gives the project the block read: what its payload gives, or the block kept whole with its problem.
void Take_Read_Block(std::string_view block, Extension_Problem &problem, Payload_Contents &contents,
                     Depth_Project &project, std::size_t first)
{
    Reset_Extension(project);
    if (problem.What == Extension_Problem::None) {
        Give_Extension_Payload(contents, project, first);
        return;
    }
    project.Extension.Unreadable_Block = std::string(block);
    project.Extension.Problem = std::move(problem);
}

// The last place before end that holds byte, or null.
const char *Last_Byte(const char *begin, const char *end, char byte)
{
    // A large block's payload is gone through eight bytes at a time.
    const uint64_t each = Each_Byte(static_cast<unsigned char>(byte));
    for (; end - begin >= 8; end -= 8) {
        uint64_t word;
        std::memcpy(&word, end - 8, 8);
        if (!Has_Zero_Byte(word ^ each))
            continue;
        for (const char *at = end - 1; at >= end - 8; --at)
            if (*at == byte)
                return at;
    }
    for (; end > begin; --end)
        if (end[-1] == byte)
            return end - 1;
    return nullptr;
}

// Whether the file ends as a block this program writes does, with the '}' of its payload before
// the checksum; a file without a block ends with a reading.
bool Ends_As_Block(std::string_view file)
{
    return file.size() >= 5 && file[file.size() - 5] == '}';
}

// Where the file's extension block begins, guessed before its records are read: the last magic
// whose length gives a block that ends where the file does; npos for none.
std::size_t Guess_Block_Start(std::string_view file)
{
    constexpr std::size_t Largest_Block = Extension_Header_Size + Largest_Extension_Payload + 4;
    constexpr std::size_t Smallest_Block = Extension_Header_Size + 4;
    // JSON holds no byte 0x1A, the magic's seventh, in a string or out of one: few places to try.
    constexpr std::size_t Seventh = 6;
    if (file.size() < Smallest_Block)
        return std::string_view::npos;
    const char *const begin = file.data() + (file.size() - std::min(file.size(), Largest_Block)) + Seventh;
    const char *end = file.data() + file.size() - Smallest_Block + Seventh + 1;
    while ((end = Last_Byte(begin, end, Extension_Magic[Seventh]))) {
        const auto start = static_cast<std::size_t>(end - file.data()) - Seventh;
        const std::string_view block = file.substr(start);
        if (block.substr(0, Extension_Magic.size()) == Extension_Magic &&
            Uint32_At(block, 12) == block.size() - Smallest_Block)
            return start;
    }
    return std::string_view::npos;
}

} // namespace

void Take_Extension_Block(std::string_view bytes, Depth_Project &project, std::size_t first)
{
    if (bytes.substr(0, Extension_Magic.size()) != Extension_Magic) {
        Reset_Extension(project);
        return; // not a block of ours: ignored, as any bytes after the last record always were
    }
    first = std::min(first, project.Elements.size());
    Payload_Contents contents;
    Extension_Problem problem = Read_Block(bytes, project.Elements.size() - first, contents);
    Take_Read_Block(bytes, problem, contents, project, first);
}

Extension_Read_Ahead::Extension_Read_Ahead(std::string_view file, std::size_t components) : File(file)
{
    if (file.size() < Smallest_Work_Beside || !Ends_As_Block(file))
        return;
    Read = Start_Beside(
        [this, components] {
            Start = Guess_Block_Start(File);
            return Start == std::string_view::npos ? Extension_Problem()
                                                   : Read_Block(File.substr(Start), components, Contents);
        },
        true);
}

void Extension_Read_Ahead::Take(std::size_t offset, Depth_Project &project, std::size_t first)
{
    if (Read.valid()) {
        Extension_Problem problem = Read.get();
        if (Start == offset) {
            Take_Read_Block(File.substr(offset), problem, Contents, project, first);
            return;
        }
    }
    Take_Extension_Block(File.substr(offset), project, first);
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
