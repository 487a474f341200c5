#pragma once

#include "model/Extension_payload.h"

#include <cstddef>
#include <cstdint>
#include <future>
#include <iosfwd>
#include <string>
#include <string_view>

class Depth_Project;

// The extension block: what a project holds that the instrument's own file format has no place
// for, stored after the last component record, where the instrument's software and any reader
// that follows the component count never look. Layout (integers little-endian):
//   8 bytes  Extension_Magic
//   4 bytes  format version, Extension_Version
//   4 bytes  payload length L, at most Largest_Extension_Payload
//   L bytes  the payload, a UTF-8 JSON object (Extension_payload.h)
//   4 bytes  CRC-32 of the payload (Crc32.h)
// Every later version keeps the first 16 bytes as they are, so that any version can tell a
// block of its own from a newer one.

// Eight bytes no text begins with: a high first byte, and a line end and end-of-file mark that
// show a file that went through a text conversion, as in PNG's signature.
inline constexpr std::string_view Extension_Magic{"\x89TKX\r\n\x1A\n", 8};
inline constexpr uint32_t Extension_Version = 1;
inline constexpr uint32_t Largest_Extension_Payload = uint32_t{64} << 20;
inline constexpr std::size_t Extension_Header_Size = 16;

// What a load found wrong with the project file's extension block.
struct Extension_Problem {
    enum Kind {
        None,
        Checksum_Fails,
        Cut_Short,     // Value: the bytes of the block that the file holds
        Newer_Version, // Value: the version found
        Too_Large,     // Value: the payload length found
        Bad_Content,   // Detail: what is wrong, UTF-8
    };
    Kind What = None;
    int64_t Value = 0;
    std::string Detail;
};

// The extension block's part of a project beyond the fields it fills in (Inspection_Details,
// the components' Location and Remark).
struct Extension_State {
    // Members this program does not know, each as a JSON object's text (empty for none), written
    // back as read: those of the payload's top level and those of its "project" object.
    std::string Unknown_Keys;
    std::string Unknown_Project_Keys;
    // A block that could not be read: every byte from its magic to the end of the file, written
    // back unchanged after the component records.
    std::string Unreadable_Block;
    // What the last load found wrong with the block.
    Extension_Problem Problem;

    // While a block that could not be read is kept, the fields it would hold are not to be
    // edited: a save writes the old block, not them.
    bool Read_Only() const { return !Unreadable_Block.empty(); }
};

// Reads the bytes that follow the last component record into the project's inspection details,
// its extension and the fields of its components from first on (those this load appended). What
// the block holds replaces what the project held, as the file's texts do; bytes that are no block
// of ours leave the defaults, as any bytes after the last record always did. A block that cannot
// be read is kept whole and its problem noted, without filling in anything.
void Take_Extension_Block(std::string_view bytes, Depth_Project &project, std::size_t first);

// The extension block of a large project file, read on a thread of its own while the component
// records before it are read. Where it begins is guessed from the file's end; the reading counts
// only when the records turn out to end there, and otherwise the block is read again in turn.
class Extension_Read_Ahead {
public:
    // file: the whole project file, whose bytes from the block on stay as they are; components: the
    // records it announces, no more than it can hold.
    Extension_Read_Ahead(std::string_view file, std::size_t components);
    Extension_Read_Ahead(const Extension_Read_Ahead &) = delete;
    Extension_Read_Ahead &operator=(const Extension_Read_Ahead &) = delete;

    // Take_Extension_Block of the file's bytes from offset on, where the announced records, the
    // project's components from first on, end.
    void Take(std::size_t offset, Depth_Project &project, std::size_t first);

private:
    std::string_view File;
    std::size_t Start = std::string_view::npos; // of the block, once guessed
    Payload_Contents Contents;
    std::future<Extension_Problem> Read; // destroyed first: waits for the thread
};

// The bytes written after the last component record: none for a project that holds nothing
// beyond the instrument's format, a kept unreadable block as it was read, otherwise a new block.
std::string Extension_Block_Of(const Depth_Project &project);
// Extension_Block_Of, made on a thread of its own for a large project, while its records are
// written. The project must not change until the block is taken.
std::future<std::string> Start_Extension_Block(const Depth_Project &project);
// Writes the block the project gave. False when the writing fails, or when a new payload would be
// larger than a reader takes.
bool Write_Extension(std::ostream &out, const Depth_Project &project, const std::string &block);
