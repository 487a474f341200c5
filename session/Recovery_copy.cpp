#include "session/Recovery_copy.h"

#include "model/Write_failure_text.h"
#include "platform/File_lock.h"
#include "platform/File_replacement.h"
#include "platform/Open_file.h"
#include "platform/Private_folder.h"
#include "platform/Process.h"
#include "platform/Processors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace {

const QString Copy_Suffix = QStringLiteral(".prj");
const QString Name_Suffix = QStringLiteral(".name");
constexpr std::size_t Longest_Name_File = 64 * 1024;

std::string Bytes(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

QString Name_File(const QString &copy)
{
    return copy.chopped(Copy_Suffix.size()) + Name_Suffix;
}

// The recovery folder, open and checked; closed when this goes.
struct Open_Folder {
    // create: made where it is missing, for a copy to be written.
    explicit Open_Folder(bool create = false)
        : Descriptor(Open_Private_Folder(Bytes(Recovery_Copy::Folder()), create, Error))
    {
    }
    ~Open_Folder()
    {
        if (Descriptor >= 0)
            Close_File(Descriptor);
    }
    Open_Folder(const Open_Folder &) = delete;
    Open_Folder &operator=(const Open_Folder &) = delete;

    QString Reason() const
    {
        if (Error == EPERM)
            return QStringLiteral("恢复文件夹%1不属于当前用户，或其他用户可以写入。")
                .arg(QDir::toNativeSeparators(Recovery_Copy::Folder()));
        return QString::fromStdString(Write_Failure_Text(Error));
    }

    int Error = 0;
    int Descriptor;
};

// only_new: the name file of a copy whose name is being taken, which must not exist yet.
bool Write_Name(int folder, const QString &copy_leaf, const QString &name, bool only_new, int &error)
{
    File_Replacement file(folder, Bytes(Name_File(copy_leaf)), only_new);
    const QByteArray bytes = name.toUtf8();
    const bool written =
        file.Ready() && Write_All(file.Descriptor(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const bool done = file.Commit(written);
    error = file.Error();
    return done;
}

QString Read_Name(int folder, const QString &copy_leaf)
{
    return QString::fromStdString(Read_Entry(folder, Bytes(Name_File(copy_leaf)), Longest_Name_File));
}

// The leaves of the copies in the folder.
QStringList Copy_Leaves(int folder)
{
    QStringList leaves;
    for (const std::string &name : Folder_Entries(folder)) {
        const QString leaf = QFile::decodeName(name.c_str());
        if (leaf.endsWith(Copy_Suffix) && !leaf.startsWith(QLatin1Char('.')))
            leaves.append(leaf);
    }
    return leaves;
}

void Remove_Leaf(int folder, const QString &copy_leaf)
{
    Remove_Entry(folder, Bytes(Name_File(copy_leaf)));
    Remove_Entry(folder, Bytes(copy_leaf));
}

// The leaf a copy of this process takes: <pid>.prj, or <pid>-<n>.prj while that one is taken.
QString Copy_Leaf(int attempt)
{
    const QString pid = QString::number(Process_Id());
    return (attempt == 0 ? pid : pid + QLatin1Char('-') + QString::number(attempt)) + Copy_Suffix;
}

} // namespace

Recovery_Copy::Recovery_Copy(const Depth_Project &project, std::function<QString()> file_name, QObject *parent)
    : QObject(parent), Project(project), File_Name(std::move(file_name))
{
    Writer.setMaxThreadCount(1);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, [this] {
        constexpr int Busy_Retry = 200;
        if (!Write_Now())
            Timer.start(Busy_Retry); // the worker is still busy: this change follows soon after
    });
}

Recovery_Copy::~Recovery_Copy()
{
    Writer.waitForDone();
    Take_Last_Copy();
    if (Held >= 0)
        Close_File(Held); // a copy not discarded stays, for the next start
}

QString Recovery_Copy::Folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

QString Recovery_Copy::Copy_File() const
{
    // Before the first copy: the name it takes when nothing else has it.
    return Folder() + QLatin1Char('/') + (Own_Leaf.isEmpty() ? Copy_Leaf(0) : Own_Leaf);
}

void Recovery_Copy::Release_Copy()
{
    if (Held < 0)
        return;
    const Open_Folder folder;
    if (folder.Descriptor >= 0 && Same_File(folder.Descriptor, Bytes(Own_Leaf), Held))
        Remove_Leaf(folder.Descriptor, Own_Leaf);
    Close_File(Held); // the lock goes only once the copy has
    Held = -1;
    Own_Leaf.clear();
}

void Recovery_Copy::Project_Changed()
{
    if (!Timer.isActive())
        Timer.start(Delay);
    Prepare_Snapshot();
}

void Recovery_Copy::Prepare_Snapshot()
{
    const std::size_t wanted = Project.Elements.size();
    if (Writing || Snapshot.Elements.size() >= wanted)
        return;
    Writing = true;
    Writer.start([this, wanted] {
        Snapshot.Elements.reserve(wanted);
        while (Snapshot.Elements.size() < wanted)
            Snapshot.Elements.push_back(std::make_unique<Depth_Element>());
        QMetaObject::invokeMethod(this, [this] { Writing = false; }, Qt::QueuedConnection);
    });
}

void Recovery_Copy::Discard()
{
    Timer.stop();
    Writer.waitForDone();
    Take_Last_Copy(); // a copy the writer has just made goes too
    Release_Copy();
}

void Recovery_Copy::Remove(const QString &copy)
{
    const Open_Folder folder;
    if (folder.Descriptor < 0)
        return;
    const QString leaf = QFileInfo(copy).fileName();
    const int locked = Lock_Unused(folder.Descriptor, Bytes(leaf));
    if (locked < 0)
        return;
    Remove_Leaf(folder.Descriptor, leaf);
    Close_File(locked);
}

void Recovery_Copy::Take_Snapshot()
{
    // Components already in the snapshot are overwritten in place, with no allocation. The
    // copying is shared out among threads while the window's thread waits: the project cannot
    // change meanwhile, and a large project is copied in a fraction of the time.
    auto &copies = Snapshot.Elements;
    const std::size_t count = Project.Elements.size();
    if (copies.size() > count)
        copies.resize(count);
    const std::size_t reused = copies.size();
    copies.resize(count);
    const auto copy_range = [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            if (i < reused)
                *copies[i] = *Project.Elements[i];
            else
                copies[i] = std::make_unique<Depth_Element>(*Project.Elements[i]);
        }
    };
    constexpr std::size_t Per_Thread_At_Least = 4096;
    const std::size_t threads =
        std::clamp<std::size_t>(count / Per_Thread_At_Least, 1, std::min(4u, Usable_Processors()));
    std::vector<std::thread> helpers;
    const std::size_t slice = (count + threads - 1) / threads;
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(copy_range, std::min(count, t * slice), std::min(count, (t + 1) * slice));
    copy_range(0, std::min(count, slice));
    for (std::thread &helper : helpers)
        helper.join();
    for (int i = 0; i < Depth_Project::Text_Count; ++i)
        Snapshot.Text(i) = Project.Text(i);
    Snapshot.Details = Project.Details;
    Snapshot.Extension = Project.Extension;
    // A relative name would be taken in whatever folder the program is started from next.
    const QString name = File_Name();
    Snapshot_Name = name.isEmpty() ? name : QFileInfo(name).absoluteFilePath();
}

bool Recovery_Copy::Write_Now()
{
    if (Writing)
        return false;
    Timer.stop();
    Take_Snapshot();
    Writing = true;
    Writer.start([this, leaf = Own_Leaf] {
        Last = Write_Copy(leaf);
        Last_Taken = false;
        QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
    });
    return true;
}

Recovery_Copy::Written_Copy Recovery_Copy::Write_Copy(const QString &leaf) const
{
    Written_Copy result;
    const Open_Folder folder(true);
    if (folder.Descriptor < 0) {
        result.Reason = folder.Reason();
        return result;
    }
    // The first copy takes a name that nothing has: a leftover copy, or the copy of a process of
    // the same id in another namespace, keeps its own. The name file goes first, so that a copy
    // never stands without it.
    const bool first = leaf.isEmpty();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = first ? Copy_Leaf(attempt) : leaf;
        int error = 0;
        if (!Write_Name(folder.Descriptor, candidate, Snapshot_Name, first, error)) {
            if (first && error == EEXIST)
                continue;
            result.Reason = QString::fromStdString(Write_Failure_Text(error));
            return result;
        }
        File_Replacement copy(folder.Descriptor, Bytes(candidate), first);
        if (copy.Commit(copy.Ready() && Snapshot.Write_To_Descriptor(copy.Descriptor()))) {
            result.Written = true;
            result.Leaf = candidate;
            result.Held = copy.Take_Descriptor();
            return result;
        }
        if (!first || copy.Error() != EEXIST) {
            result.Reason = QString::fromStdString(Write_Failure_Text(copy.Error()));
            return result;
        }
        Remove_Entry(folder.Descriptor, Bytes(Name_File(candidate))); // ours, beside another's copy
    }
    result.Reason = QString::fromStdString(Write_Failure_Text(EEXIST));
    return result;
}

void Recovery_Copy::Take_Last_Copy()
{
    if (Last_Taken)
        return;
    Last_Taken = true;
    if (Last.Held < 0)
        return;
    // The new copy holds the lock now; the descriptor of the copy it replaced lets go of it.
    if (Held >= 0 && Held != Last.Held)
        Close_File(Held);
    Held = Last.Held;
    Own_Leaf = Last.Leaf;
}

void Recovery_Copy::Finished()
{
    Take_Last_Copy();
    Writing = false;
    emit Copy_Written(Last.Written, Last.Reason);
}

std::vector<Recovery_Copy::Leftover> Recovery_Copy::Leftovers()
{
    std::vector<std::pair<qint64, Leftover>> found;
    const Open_Folder folder;
    if (folder.Descriptor < 0)
        return {}; // copies in a folder that others could write to are never read
    Remove_Stale_Temporaries(folder.Descriptor);
    for (const QString &leaf : Copy_Leaves(folder.Descriptor)) {
        const int locked = Lock_Unused(folder.Descriptor, Bytes(leaf));
        if (locked < 0)
            continue; // its process still runs, or it is no copy of ours
        const qint64 written = Modified_Time(locked);
        found.push_back({written,
                         {Folder() + QLatin1Char('/') + leaf, Read_Name(folder.Descriptor, leaf),
                          QDateTime::fromMSecsSinceEpoch(written / 1000000)}});
        Close_File(locked);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<Leftover> leftovers;
    for (auto &[time, leftover] : found)
        leftovers.push_back(std::move(leftover));
    return leftovers;
}

bool Recovery_Copy::Adopt(const Leftover &leftover)
{
    Writer.waitForDone();
    Take_Last_Copy();
    const Open_Folder folder;
    if (folder.Descriptor < 0)
        return false;
    const QString leaf = QFileInfo(leftover.Copy).fileName();
    const int locked = Lock_Unused(folder.Descriptor, Bytes(leaf));
    if (locked < 0)
        return false; // another process took it meanwhile
    Release_Copy();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString own = Copy_Leaf(attempt);
        const int error = Rename_Entry(folder.Descriptor, Bytes(leaf), Bytes(own), true);
        if (error == EEXIST)
            continue;
        if (error != 0)
            break;
        Rename_Entry(folder.Descriptor, Bytes(Name_File(leaf)), Bytes(Name_File(own)), false);
        Held = locked;
        Own_Leaf = own;
        return true;
    }
    Close_File(locked);
    return false;
}
