#pragma once

#include "model/Depth_project.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <vector>

// The recovery copy of a modified project, so a crash or a power loss loses nothing. It is
// written with the project file's safe save into the per-user data folder, sub-folder
// "recovery", as <process id>.prj (<process id>-<n>.prj when that name is taken) beside a .name
// file of the same name, which holds the project's own file name with its whole path (empty for
// a project never saved). The session takes a snapshot of the project on its own thread; the copy is written from
// the snapshot on a worker thread.
// The folder is made readable by its owner only, and a folder that is a link, is not the user's
// or that others may write to is refused (the copy is then not written, and Copy_Written says
// why): no one else can plant links or copies there. The process holds a lock on its copy for as
// long as it lives; a copy that no one holds locked is a leftover, whatever its name.
class Recovery_Copy : public QObject {
    Q_OBJECT
public:
    // How long after a change the copy is written at the latest, in milliseconds.
    static constexpr int Default_Delay = 5000;

    // project is the session's; file_name gives the project's own file name.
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
    // The copies that no running process holds, newest first.
    static std::vector<Leftover> Leftovers();
    // Removes a leftover copy and its name file; a copy that a process holds stays.
    static void Remove(const QString &copy);
    // The leftover becomes this process's own copy.
    bool Adopt(const Leftover &leftover);

signals:
    // A copy was written, or could not be (written false), for the reason given (UTF-8 text for
    // the user).
    void Copy_Written(bool written, const QString &reason);

private:
    void Take_Snapshot();
    // Makes room in the snapshot for the project's components on the worker thread, so the
    // window's thread only copies into it.
    void Prepare_Snapshot();
    // What the writer thread did: the copy under Leaf, held locked by Held, and its name file.
    struct Written_Copy {
        bool Written = false;
        QString Reason;
        QString Leaf;
        int Held = -1;
    };
    // On the writer thread: the copy under leaf (the first one, when empty, under a free name),
    // then its name file.
    Written_Copy Write_Copy(const QString &leaf) const;
    // On the window's thread once the writer has ended: its copy becomes this process's.
    void Take_Last_Copy();
    void Finished();
    void Release_Copy();

    const Depth_Project &Project;
    std::function<QString()> File_Name;
    QTimer Timer;
    int Delay = Default_Delay;
    QThreadPool Writer;
    bool Writing = false;
    // Owned by the writer thread while Writing; reused so a copy allocates little.
    Depth_Project Snapshot;
    QString Snapshot_Name;
    // This process's copy: its name in the folder, and a descriptor of it that holds its lock.
    QString Own_Leaf;
    int Held = -1;
    // The writer's last result, set by the writer thread while Writing.
    Written_Copy Last;
    bool Last_Taken = true;
};
