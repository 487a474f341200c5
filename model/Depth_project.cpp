#include "Depth_project.h"

#include "Short_date.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char *Default_Project_Name = "\xD0\xC2\xB9\xA4\xB3\xCC"; // 新工程 in code page 936
constexpr std::size_t Stream_Buffer_Size = 64 * 1024;

// A name beside the target that no other save of this process is using.
std::string Temporary_Name(const std::string &target)
{
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const long pid = 0;
#else
    const long pid = static_cast<long>(getpid());
#endif
    for (;;) {
        std::string name = target + ".~" + std::to_string(pid) + "-" + std::to_string(counter++) + ".tmp";
        std::error_code error;
        if (!fs::exists(fs::path(name), error))
            return name;
    }
}

// Pushes the written bytes to the disk before the new file replaces the old one.
bool Sync_To_Disk(const std::string &name)
{
#ifdef _WIN32
    (void)name;
    return true;
#else
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#endif
}

// Saving through a link replaces the file it points to, not the link.
std::string Resolve_Target(const std::string &path)
{
    std::error_code error;
    if (!fs::is_symlink(fs::path(path), error))
        return path;
    const fs::path resolved = fs::canonical(fs::path(path), error);
    return error ? path : resolved.string();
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

bool Depth_Project::Load_From_Stream(std::istream &in)
{
    for (int i = 0; i < Text_Count; ++i)
        if (!Text(i).Load_From_Stream(in))
            return false;
    int32_t stored_count = 0;
    if (!Read_Int32(in, stored_count))
        return false;
    // No room is reserved for the announced count: a damaged count ends at the first record that is missing.
    const auto count = static_cast<uint32_t>(stored_count);
    for (uint32_t read = 0; read < count; ++read)
        if (!Add_Element()->Load_From_Stream(in))
            return false;
    return true;
}

bool Depth_Project::Save_To_Stream(std::ostream &out) const
{
    for (int i = 0; i < Text_Count; ++i)
        if (!Text(i).Save_To_Stream(out))
            return false;
    if (!Write_Int32(out, static_cast<int32_t>(Elements.size())))
        return false;
    for (const auto &element : Elements)
        if (!element->Save_To_Stream(out))
            return false;
    return true;
}

bool Depth_Project::Load_From_File(const std::string &path)
{
    try {
        std::ifstream in;
        std::string buffer(Stream_Buffer_Size, '\0');
        in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        in.open(path, std::ios::in | std::ios::binary);
        if (!in.is_open())
            return false;
        return Load_From_Stream(in);
    } catch (...) {
        return false;
    }
}

bool Depth_Project::Save_To_File(const std::string &path) const
{
    std::string temporary;
    try {
        const std::string target = Resolve_Target(path);
        temporary = Temporary_Name(target);
        bool written = false;
        {
            std::ofstream out;
            std::string buffer(Stream_Buffer_Size, '\0');
            out.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            out.open(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
            if (!out.is_open())
                return false;
            written = Save_To_Stream(out) && out.flush();
            out.close();
            written = written && !out.fail();
        }
        std::error_code error;
        if (written && fs::exists(fs::path(target), error))
            fs::permissions(fs::path(temporary), fs::status(fs::path(target)).permissions(), error);
        if (written && Sync_To_Disk(temporary)) {
            fs::rename(fs::path(temporary), fs::path(target), error);
            if (!error)
                return true;
        }
        fs::remove(fs::path(temporary), error);
        return false;
    } catch (...) {
        std::error_code error;
        if (!temporary.empty())
            fs::remove(fs::path(temporary), error);
        return false;
    }
}
