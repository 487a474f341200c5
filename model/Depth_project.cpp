#include "model/Depth_project.h"

#include "model/Component_supply.h"
#include "model/Project_file_bytes.h"
#include "model/Short_date.h"
#include "platform/Available_memory.h"
#include "platform/File_reading.h"
#include "platform/File_replacement.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <string_view>
#include <string>

namespace {

constexpr const char *Default_Project_Name = "\xD0\xC2\xB9\xA4\xB3\xCC"; // 新工程 in code page 936
// Two empty texts, eight numbers and no readings.
constexpr int64_t Smallest_Record = 4 + 4 + 8 * 4;
// The file's bytes that a load has read go back to the system in pieces of this size.
constexpr int64_t Let_Go_Step = 1024 * 1024;

// Why the text that starts at start could not be read: its length is negative or longer than
// the whole file, or the file ends before the text does.
void Explain_Text(std::string_view bytes, int64_t start, Load_Failure &failure)
{
    const auto size = static_cast<int64_t>(bytes.size());
    failure.What = Load_Failure::Ends_Early;
    if (start < 0 || size - start < 4)
        return;
    const int32_t length = Decode_Int32(reinterpret_cast<const unsigned char *>(bytes.data()) + start);
    failure.Value = length;
    if (length < 0 || length > size)
        failure.What = Load_Failure::Bad_Text_Length;
}

// Why the file was not read, as Read_Whole_File told it.
Load_Failure Refusal(const File_Reading &reading)
{
    Load_Failure failure;
    failure.Error = reading.Error;
    switch (reading.What) {
    case File_Reading::Read:
    case File_Reading::Cannot_Open:
        failure.What = Load_Failure::Cannot_Open;
        break;
    case File_Reading::Is_Folder:
        failure.What = Load_Failure::Is_Folder;
        break;
    case File_Reading::Not_A_File:
        failure.What = Load_Failure::Not_A_File;
        break;
    case File_Reading::Read_Error:
        failure.What = Load_Failure::Read_Error;
        break;
    case File_Reading::Too_Large:
        failure.What = Load_Failure::Too_Large_To_Read;
        failure.Size = reading.Size;
        failure.Value = Available_Memory();
        break;
    }
    return failure;
}

void Explain_Record(std::string_view bytes, const Record_Progress &progress, Load_Failure &failure)
{
    switch (progress.At) {
    case Record_Progress::Name:
    case Record_Progress::Check_Date:
        failure.Where = progress.At == Record_Progress::Name ? Load_Failure::Component_Name : Load_Failure::Component_Date;
        Explain_Text(bytes, progress.Start, failure);
        return;
    case Record_Progress::Numbers:
        failure.Where = Load_Failure::Component_Numbers;
        failure.What = Load_Failure::Ends_Early;
        return;
    case Record_Progress::Reading_Count:
        failure.Where = Load_Failure::Component_Numbers;
        failure.What = Load_Failure::Bad_Reading_Count;
        failure.Value = progress.Count;
        return;
    case Record_Progress::Readings:
        failure.Where = Load_Failure::Component_Readings;
        failure.What = Load_Failure::Ends_Early;
        failure.Value = progress.Count;
        return;
    }
}

// What loading count components (expected of them in a file of size bytes) needs in memory,
// against what there is: a Too_Large failure with the megabytes needed (Value) and available
// (Size, in megabytes here), whose What callers only use when the first is larger.
Load_Failure Memory_Failure(uint32_t count, int64_t expected, int64_t size)
{
    constexpr int64_t Megabyte = 1024 * 1024;
    // Each component, its place in the list, and at most the file's bytes for texts too long to
    // be kept inside their string.
    const int64_t needed = expected * static_cast<int64_t>(sizeof(Depth_Element) + sizeof(void *)) + size;
    Load_Failure failure;
    failure.What = Load_Failure::Too_Large;
    failure.Announced = count;
    failure.Value = (needed + Megabyte - 1) / Megabyte;
    failure.Size = Available_Memory() / Megabyte;
    return failure;
}

} // namespace

Depth_Project::Depth_Project()
    : Project_Name(Default_Project_Name), Report_Date(Today_Short_Date().c_str()),
      Check_Date(Today_Short_Date().c_str())
{
}

Depth_Project::~Depth_Project()
{
    Clear_Elements();
}

Depth_Element *Depth_Project::Add_Element()
{
    Elements.push_back(std::make_unique<Depth_Element>());
    return Elements.back().get();
}

Depth_Element *Depth_Project::Get_Element(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= Elements.size())
        return nullptr;
    return Elements[static_cast<std::size_t>(index)].get();
}

bool Depth_Project::Remove_Element(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= Elements.size())
        return false;
    Elements.erase(Elements.begin() + index);
    return true;
}

void Depth_Project::Clear_Elements()
{
    for (auto &element : Elements)
        element.reset();
    Elements.clear();
}

S_String &Depth_Project::Text(int index)
{
    S_String *const texts[Text_Count] = {&Project_Name, &Report_Serial, &Agent,        &Report_Date,
                                         &Constructor,  &Check_Date,    &Designer,     &Check_Reason,
                                         &Supervisor,   &Check_Tool,    &Executer,     &Check_Basis};
    return *texts[index];
}

const S_String &Depth_Project::Text(int index) const
{
    return const_cast<Depth_Project *>(this)->Text(index);
}

bool Depth_Project::Load_From(File_Contents &file, Load_Failure &failure, Load_Failure &too_large)
{
    const std::string_view bytes = file.Bytes();
    const auto size = static_cast<int64_t>(bytes.size());
    failure.Size = size;
    if (bytes.empty()) {
        failure.What = Load_Failure::Empty_File;
        return false;
    }
    Project_File_Reader in(bytes);
    for (int i = 0; i < Text_Count; ++i) {
        const int64_t start = in.Offset();
        if (!Text(i).Load_From(in)) {
            failure.Text = i;
            Explain_Text(bytes, start, failure);
            // A project file starts with the length of its name, which always fits in the file;
            // a map projection text named *.prj or a picture starts with letters or a signature.
            if (i == 0 && failure.What == Load_Failure::Bad_Text_Length)
                failure.What = Load_Failure::Not_A_Project;
            return false;
        }
    }
    failure.Where = Load_Failure::Component_Count;
    int32_t stored_count = 0;
    if (!in.Read_Int32(stored_count)) {
        failure.What = Load_Failure::Ends_Early;
        return false;
    }
    // Room is reserved for no more records than the rest of the file can hold, so that a damaged
    // count ends at the first record that is missing.
    const auto count = static_cast<uint32_t>(stored_count);
    failure.Announced = count;
    const int64_t expected = std::min<int64_t>(count, (size - in.Offset()) / Smallest_Record);
    // A valid file of millions of empty components needs many times its size in memory: that is
    // found out before anything is allocated, and told as what it is.
    too_large = Memory_Failure(count, expected, size);
    if (too_large.Value > too_large.Size)
        return false;
    too_large.What = Load_Failure::Unknown;
    Elements.reserve(Elements.size() + static_cast<std::size_t>(expected));
    // Every component starts from the construction values of one new component, which spares a
    // look at the clock and filling in what the record replaces anyway.
    const Depth_Element fresh;
    Component_Supply supply(fresh, static_cast<std::size_t>(expected));
    const std::size_t first = Elements.size();
    // The extension block after the records is read meanwhile.
    Extension_Read_Ahead extension(bytes, static_cast<std::size_t>(expected));
    int64_t kept_from = 0; // the file's bytes before it have gone back to the system
    for (uint32_t read = 0; read < count; ++read) {
        Elements.push_back(supply.Next());
        Record_Progress progress;
        if (!Elements.back()->Load_New(in, progress)) {
            failure.Component = int64_t{read} + 1;
            Explain_Record(bytes, progress, failure);
            return false;
        }
        if (in.Offset() - kept_from >= Let_Go_Step) {
            kept_from = in.Offset();
            file.Let_Go_Before(static_cast<std::size_t>(kept_from));
        }
    }
    extension.Take(static_cast<std::size_t>(in.Offset()), *this, first);
    return true;
}

bool Depth_Project::Save_To_Stream(std::ostream &out) const
{
    // The extension block is made while the records are written.
    std::future<std::string> extension = Start_Extension_Block(*this);
    for (int i = 0; i < Text_Count; ++i)
        if (!Text(i).Save_To_Stream(out))
            return false;
    if (!Write_Int32(out, static_cast<int32_t>(Elements.size())))
        return false;
    for (const auto &element : Elements)
        if (!element->Save_To_Stream(out))
            return false;
    return Write_Extension(out, *this, extension.get());
}

bool Depth_Project::Load_From_File(const std::filesystem::path &path, Load_Failure *failure)
{
    Load_Failure found;
    Load_Failure too_large;
    try {
        // The file is held in memory whole: one larger than the memory left is refused unread.
        File_Reading reading = Read_Whole_File(path, Available_Memory());
        if (reading.What != File_Reading::Read)
            found = Refusal(reading);
        else if (Load_From(reading.Contents, found, too_large))
            return true;
    } catch (const std::bad_alloc &) {
        // Memory ran out after all (others took it meanwhile): never told as a damaged file.
        too_large.What = Load_Failure::Too_Large;
    } catch (...) {
        found = Load_Failure(); // a failed load like any other
    }
    if (failure)
        *failure = too_large.What == Load_Failure::Too_Large ? too_large : found;
    return false;
}

bool Depth_Project::Write_To_Descriptor(int file_descriptor) const
{
    Descriptor_Output buffer(file_descriptor);
    std::ostream out(&buffer);
    return Save_To_Stream(out) && out.flush();
}

bool Depth_Project::Save_To_File(const std::filesystem::path &path, int *error) const
{
    return Replace_File_Through(path, [this](int file) { return Write_To_Descriptor(file); }, error);
}
