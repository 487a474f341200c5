// Any bytes after the last component record, given to the extension block's reader. The first
// input byte gives the number of components (its low three bits) and whether the rest is a
// payload to put in a well-formed block with the right checksum (bit 3), so that the fuzzer
// reaches the JSON reader past the checksum, or the block's bytes as they are.
//
// Properties: a block that is not taken is written back byte for byte and fills in nothing; a
// block that is taken is JSON to the general parser as well, and what it filled in writes a
// block that reads back equal and writes again the same bytes. A payload read in parts on several
// threads, from wherever its entries seem to part, gives what one reading in turn gives.

#include "tests/fuzz/Fuzz_support.h"

#include "model/Crc32.h"
#include "model/Depth_project.h"
#include "model/Extension_payload.h"
#include "model/Little_endian.h"
#include "model/Project_extension.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

std::string Uint32_Bytes(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

std::string Framed(const std::string &payload)
{
    return std::string(Extension_Magic) + Uint32_Bytes(Extension_Version) +
           Uint32_Bytes(static_cast<uint32_t>(payload.size())) + payload + Uint32_Bytes(Crc32(payload));
}

void Add_Components(Depth_Project &project, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        project.Add_Element();
}

bool Same_Fields(const Depth_Project &a, const Depth_Project &b)
{
    if (!(a.Details == b.Details) || a.Extension.Unknown_Keys != b.Extension.Unknown_Keys ||
        a.Extension.Unknown_Project_Keys != b.Extension.Unknown_Project_Keys || a.Element_Count() != b.Element_Count())
        return false;
    for (unsigned i = 0; i < a.Element_Count(); ++i)
        if (a.Elements[i]->Location != b.Elements[i]->Location || a.Elements[i]->Remark != b.Elements[i]->Remark ||
            a.Elements[i]->Unknown_Fields != b.Elements[i]->Unknown_Fields)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned components = data[0] & 7;
    const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::string bytes = data[0] & 8 ? Framed(rest) : rest;
    if (data[0] & 8) {
        Depth_Project in_turn, in_parts;
        Add_Components(in_turn, components);
        Add_Components(in_parts, components);
        std::string why_in_turn, why_in_parts;
        const bool taken = Take_Extension_Payload(rest, in_turn, 0, why_in_turn, rest.size() + 1);
        fuzz::Require(Take_Extension_Payload(rest, in_parts, 0, why_in_parts, 4) == taken && why_in_parts == why_in_turn &&
                          Same_Fields(in_parts, in_turn),
                      "a payload read in parts gives what one reading in turn gives");
    }

    Depth_Project project;
    Add_Components(project, components);
    Take_Extension_Block(bytes, project, 0);
    if (project.Extension.Read_Only()) {
        fuzz::Require(!Holds_Extended_Data(project), "a block that is not taken fills in nothing");
        fuzz::Require(Extension_Block_Of(project) == bytes, "a block that is not taken is written back unchanged");
        return 0;
    }
    if (project.Extension.Problem.What == Extension_Problem::None && bytes.size() >= Extension_Header_Size + 4 &&
        bytes.compare(0, Extension_Magic.size(), Extension_Magic) == 0) {
        const auto length = static_cast<std::size_t>(Decode_Uint32(reinterpret_cast<const unsigned char *>(bytes.data()) + 12));
        fuzz::Require(nlohmann::json::accept(bytes.substr(Extension_Header_Size, length)),
                      "a payload that is taken is JSON to the general parser");
    }

    const std::string written = Extension_Block_Of(project);
    Depth_Project again;
    Add_Components(again, components);
    Take_Extension_Block(written, again, 0);
    fuzz::Require(again.Extension.Problem.What == Extension_Problem::None, "a block written is taken again");
    fuzz::Require(Same_Fields(project, again), "a block written reads back equal");
    fuzz::Require(Extension_Block_Of(again) == written, "a block read back writes the same bytes again");
    return 0;
}
