#include "report/Docx_package.h"

#include "platform/Open_file.h"
#include "report/Zip_library.h"

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

// The library's functions; everything below runs in a package that Open has started, once they
// are loaded.
const Zip_Library &Zip()
{
    return *Load_Zip_Library();
}

// A command's arguments at data, or nullptr (with the error set) when length is too short for them.
template <typename Arguments> Arguments *Arguments_Of(void *data, zip_uint64_t length, zip_error_t &error)
{
    if (length < sizeof(Arguments)) {
        Zip().zip_error_set(&error, ZIP_ER_INVAL, 0);
        return nullptr;
    }
    return static_cast<Arguments *>(data);
}

// The archive's own output: the file, written and sought through its descriptor. libzip writes
// each part's header, its data, then goes back to complete the header.
struct Output_State {
    // Borrowed from Docx_Package, which closes it. Position is where the next write goes, and Size
    // is the end of the furthest write so far.
    int Fd = -1;
    int64_t Position = 0;
    int64_t Size = 0;
    zip_error_t Error;
};

zip_int64_t Fail(zip_error_t &error, int code, int system = 0)
{
    Zip().zip_error_set(&error, code, system);
    return -1;
}

// What a source tells of its data: only its size.
zip_int64_t Stat_Of_Size(void *data, zip_uint64_t length, zip_error_t &error, int64_t size)
{
    auto *stat = Arguments_Of<zip_stat_t>(data, length, error);
    if (!stat)
        return -1;
    Zip().zip_stat_init(stat);
    stat->size = static_cast<zip_uint64_t>(size);
    stat->valid |= ZIP_STAT_SIZE;
    return sizeof(zip_stat_t);
}

zip_int64_t Write_All(Output_State &out, const char *data, zip_uint64_t length)
{
    zip_uint64_t done = 0;
    while (done < length) {
        // A write may take only part of the data: if 4096 of 10000 bytes went out, the next pass
        // writes the other 5904 just behind them. Position moves only once everything is written.
        const int64_t written = Write_At(out.Fd, data + done, length - done, out.Position + static_cast<int64_t>(done));
        // A write of nothing sets no errno, so it is reported as a full disk; this also keeps the
        // loop from running for ever.
        if (written <= 0)
            return Fail(out.Error, ZIP_ER_WRITE, written < 0 ? errno : ENOSPC);
        done += static_cast<zip_uint64_t>(written);
    }
    out.Position += static_cast<int64_t>(length);
    // Rewriting an earlier header must not shrink the file: after 5000 bytes, a write of 30 at the
    // start leaves Position at 30 and Size at 5000.
    out.Size = std::max(out.Size, out.Position);
    return static_cast<zip_int64_t>(length);
}

zip_int64_t Seek(Output_State &out, void *data, zip_uint64_t length)
{
    const auto *args = Arguments_Of<zip_source_args_seek_t>(data, length, out.Error);
    if (!args)
        return -1;
    const int64_t base = args->whence == SEEK_SET ? 0 : args->whence == SEEK_CUR ? out.Position : out.Size;
    if (base + args->offset < 0)
        return Fail(out.Error, ZIP_ER_INVAL);
    out.Position = base + args->offset;
    return 0;
}

zip_int64_t Output_Command(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    Output_State &out = *static_cast<Output_State *>(state);
    switch (command) {
    case ZIP_SOURCE_STAT: // an empty file, which the archive replaces whole
        return Stat_Of_Size(data, length, out.Error, 0);
    case ZIP_SOURCE_BEGIN_WRITE:
        out.Position = out.Size = 0;
        return Set_File_Size(out.Fd, 0) ? 0 : Fail(out.Error, ZIP_ER_WRITE, errno);
    case ZIP_SOURCE_WRITE:
        return Write_All(out, static_cast<const char *>(data), length);
    case ZIP_SOURCE_SEEK_WRITE:
        return Seek(out, data, length);
    case ZIP_SOURCE_TELL_WRITE:
        return out.Position;
    case ZIP_SOURCE_COMMIT_WRITE: // a part written over an earlier, longer one leaves nothing after the end
        return Set_File_Size(out.Fd, out.Size) ? 0 : Fail(out.Error, ZIP_ER_WRITE, errno);
    case ZIP_SOURCE_ERROR:
        return Zip().zip_error_to_data(&out.Error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_FREE:
        Zip().zip_error_fini(&out.Error);
        delete &out;
        return 0;
    default: // nothing is ever read back: the archive is new
        return 0;
    }
}

// A part's data: a range of an open file, read with pread so that many parts share one descriptor.
struct Range_State {
    // Position counts from Offset, not from the start of the file. Each part has its own, so parts
    // that share a descriptor do not disturb one another.
    int Fd = -1;
    int64_t Offset = 0;
    int64_t Length = 0;
    int64_t Position = 0;
    zip_error_t Error;
};

zip_int64_t Read(Range_State &range, void *data, zip_uint64_t length)
{
    // Never reads past the range into the next picture. A range of 10000 bytes read in blocks of
    // 8192 gives 8192, then 1808, then 0, which tells libzip that the part has ended.
    const auto wanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(length), range.Length - range.Position));
    const int64_t got = Read_At(range.Fd, data, wanted, range.Offset + range.Position);
    // Nothing read while bytes are still due means that the file is shorter than the range. That
    // is an error, as the part would otherwise be cut short unnoticed.
    if (got < 0 || (got == 0 && wanted > 0))
        return Fail(range.Error, ZIP_ER_READ, got < 0 ? errno : EIO);
    range.Position += got;
    return got;
}

zip_int64_t Range_Command(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    Range_State &range = *static_cast<Range_State *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        range.Position = 0;
        return 0;
    case ZIP_SOURCE_READ:
        return Read(range, data, length);
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT:
        return Stat_Of_Size(data, length, range.Error, range.Length);
    case ZIP_SOURCE_ERROR:
        return Zip().zip_error_to_data(&range.Error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_FREE:
        Zip().zip_error_fini(&range.Error);
        delete &range;
        return 0;
    default:
        return Fail(range.Error, ZIP_ER_OPNOTSUPP);
    }
}

} // namespace

Docx_Package::~Docx_Package()
{
    if (Archive)
        Zip().zip_discard(Archive);
    if (Out >= 0)
        Close_File(Out);
}

bool Docx_Package::Available()
{
    return Load_Zip_Library() != nullptr;
}

bool Docx_Package::Open(const std::string &file)
{
    if (!Available()) {
        errno = ELIBACC;
        return false;
    }
    // A package is written out of order, so a pipe or a device cannot take it; without a reader a
    // pipe fails here at once instead of waiting for one.
    Out = Open_For_Writing(file);
    if (Out < 0)
        return false;
    auto state = std::make_unique<Output_State>();
    state->Fd = Out;
    Zip().zip_error_init(&state->Error);
    zip_error_t error;
    Zip().zip_error_init(&error);
    zip_source_t *source = Zip().zip_source_function_create(&Output_Command, state.get(), &error);
    if (source) {
        state.release(); // the source frees it
        Archive = Zip().zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!Archive)
            Zip().zip_source_free(source);
    } else {
        Zip().zip_error_fini(&state->Error);
    }
    Zip().zip_error_fini(&error);
    return Archive != nullptr;
}

bool Docx_Package::Added(zip_t *archive, const std::string &name, zip_source_t *source, bool compress)
{
    if (!source)
        return false;
    const zip_int64_t index = Zip().zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        Zip().zip_source_free(source);
        return false;
    }
    return Zip().zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                          compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0;
}

bool Docx_Package::Add_Bytes(const std::string &name, QByteArray bytes)
{
    if (!Archive)
        return false;
    const QByteArray &kept = Kept.emplace_back(std::move(bytes));
    return Added(Archive, name,
                 Zip().zip_source_buffer(Archive, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0), true);
}

bool Docx_Package::Add_Range(const std::string &name, int fd, int64_t offset, int64_t length, bool compress)
{
    if (!Archive)
        return false;
    auto state = std::make_unique<Range_State>();
    state->Fd = fd;
    state->Offset = offset;
    state->Length = length;
    Zip().zip_error_init(&state->Error);
    zip_source_t *source = Zip().zip_source_function(Archive, &Range_Command, state.get());
    if (!source) {
        Zip().zip_error_fini(&state->Error);
        return false;
    }
    state.release(); // the source frees it
    return Added(Archive, name, source, compress);
}

Export_Result Docx_Package::Close(const std::function<bool()> &keep_going)
{
    if (!Archive)
        return Export_Result::Failed;
    Keep_Going = keep_going;
    Stopped = false;
    if (Keep_Going)
        Zip().zip_register_cancel_callback_with_state(
            Archive,
            [](zip_t *, void *package) -> int {
                auto &self = *static_cast<Docx_Package *>(package);
                self.Stopped = self.Stopped || !self.Keep_Going();
                return self.Stopped ? 1 : 0;
            },
            nullptr, this);
    if (Zip().zip_close(Archive) != 0)
        return Stopped ? Export_Result::Cancelled : Export_Result::Failed;
    Archive = nullptr;
    const bool closed = Close_File(Out);
    Out = -1;
    return closed ? Export_Result::Written : Export_Result::Failed;
}
