#pragma once

#include "Depth_project.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <vector>

// The recovery copy of a modified project, so a crash or a power loss loses nothing. It is
// written with the project file's safe save into the per-user data folder, sub-folder
// "recovery", as <process id>.prj beside <process id>.name, which holds the project's own
// file name with its whole path (empty for a project never saved). The window takes a snapshot of the project on
// its own thread; the copy is written from the snapshot on a worker thread.
class Recovery_Copy : public QObject {
    Q_OBJECT
public:
    // How long after a change the copy is written at the latest, in milliseconds.
    static constexpr int Default_Delay = 5000;

    // project is the window's; file_name gives the project's own file name.
    Recovery_Copy(const Depth_Project &project, std::function<QString()> file_name, QObject *parent = nullptr);
    ~Recovery_Copy() override;

    static QString Folder();
    QString Copy_File() const;

    // The project changed: a copy follows within the delay (not restarted by later changes).
    void Project_Changed();
    // The copy goes: the project was saved, emptied or left on purpose.
    void Discard();
    void Set_Delay(int milliseconds) { Delay = milliseconds; }

    // Takes the snapshot and starts writing it; false while the last copy is still being written.
    bool Write_Now();

    // A copy that a process of the program left when it ended without saving.
    struct Leftover {
        QString Copy;
        QString Original_Name;
        QDateTime Written; // when the copy was last written
    };
    // The copies of processes that no longer run, newest first.
    static std::vector<Leftover> Leftovers();
    static void Remove(const QString &copy);
    // The leftover becomes this process's own copy.
    bool Adopt(const Leftover &leftover);

signals:
    // A copy was written (or could not be, when written is false).
    void Copy_Written(bool written);

private:
    void Take_Snapshot();
    // Makes room in the snapshot for the project's components on the worker thread, so the
    // window's thread only copies into it.
    void Prepare_Snapshot();
    void Finished(bool written);

    const Depth_Project &Project;
    std::function<QString()> File_Name;
    QTimer Timer;
    int Delay = Default_Delay;
    QThreadPool Writer;
    bool Writing = false;
    // Owned by the writer thread while Writing; reused so a copy allocates little.
    Depth_Project Snapshot;
    QString Snapshot_Name;
};
