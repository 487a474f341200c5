/*
 * Keeps a copy of a changing project on disk without making the window wait for the writing. A
 * change starts a timer; when it fires, the project is copied into a snapshot on the window's
 * thread, and a single worker thread writes the snapshot out. Writing decides who may touch the
 * snapshot: it is set before a worker task starts and cleared by a queued call once the task is
 * done. File names carry the process id, by which copies of ended processes are found and adopted.
 */
#include "Recovery_copy.h"

#include "Process_presence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <thread>
#include <vector>


namespace {

const QString Copy_Suffix = QStringLiteral(".prj");
const QString Name_Suffix = QStringLiteral(".name");

QString Name_File(const QString &copy)
{
    return copy.chopped(Copy_Suffix.size()) + Name_Suffix;
}

// An empty name writes 0 bytes and still counts as success, and QSaveFile leaves the former name
// file in place until commit.
bool Write_Name(const QString &copy, const QString &name)
{
    QSaveFile file(Name_File(copy));
    return file.open(QIODevice::WriteOnly) && file.write(name.toUtf8()) >= 0 && file.commit();
}

QString Read_Name(const QString &copy)
{
    QFile file(Name_File(copy));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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
    // The worker uses Snapshot, which is declared after Writer and so destroyed before it; the
    // wait has to come here, ahead of all members.
    Writer.waitForDone();
}

QString Recovery_Copy::Folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/recovery");
}

QString Recovery_Copy::Copy_File() const
{
    return Folder() + QLatin1Char('/') + QString::number(Current_Process_Id()) + Copy_Suffix;
}

void Recovery_Copy::Project_Changed()
{
    if (!Timer.isActive())
        Timer.start(Delay);
    Prepare_Snapshot();
}

void Recovery_Copy::Prepare_Snapshot()
{
    // With 10000 components in the project and 8000 in the snapshot, the worker appends 2000 empty
    // ones. While a task runs nothing is queued; Take_Snapshot allocates whatever is still
    // lacking.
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
    // A running write must end before the removal, or it would put the files back.
    Writer.waitForDone();
    Remove(Copy_File());
}

void Recovery_Copy::Remove(const QString &copy)
{
    QFile::remove(copy);
    QFile::remove(Name_File(copy));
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
    // Slots from reused onwards are null after the resize and get new components below.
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
    // hardware_concurrency may return 0, hence the inner max. With 10000 components and 4 cores,
    // 10000 / 4096 gives 2 threads and slices of 5000: the helper copies 5000 to 9999, this thread
    // 0 to 4999.
    const std::size_t threads =
        std::clamp<std::size_t>(count / Per_Thread_At_Least, 1, std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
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
    const QString copy = Copy_File();
    Writer.start([this, copy] {
        // The name is written first, and a failure there skips the project file.
        const bool written = QDir().mkpath(Folder()) && Write_Name(copy, Snapshot_Name) &&
                             Snapshot.Save_To_File(QFile::encodeName(copy).toStdString());
        QMetaObject::invokeMethod(this, [this, written] { Finished(written); }, Qt::QueuedConnection);
    });
    return true;
}

void Recovery_Copy::Finished(bool written)
{
    Writing = false;
    emit Copy_Written(written);
}

std::vector<Recovery_Copy::Leftover> Recovery_Copy::Leftovers()
{
    const QFileInfoList copies =
        QDir(Folder()).entryInfoList({QStringLiteral("*") + Copy_Suffix}, QDir::Files, QDir::Time);
    std::vector<Leftover> leftovers;
    for (const QFileInfo &copy : copies) {
        bool number = false;
        // 1234.prj gives 1234; a file whose name is no number is not taken for a copy.
        const long pid = copy.completeBaseName().toLong(&number);
        if (!number || pid == Current_Process_Id() || Process_Is_Running(pid))
            continue;
        leftovers.push_back({copy.absoluteFilePath(), Read_Name(copy.absoluteFilePath()), copy.lastModified()});
    }
    return leftovers;
}

bool Recovery_Copy::Adopt(const Leftover &leftover)
{
    Writer.waitForDone();
    const QString own = Copy_File();
    // QFile::rename does not overwrite, so an existing copy of this process has to go first.
    Remove(own);
    if (!QFile::rename(leftover.Copy, own))
        return false;
    QFile::rename(Name_File(leftover.Copy), Name_File(own));
    return true;
}
