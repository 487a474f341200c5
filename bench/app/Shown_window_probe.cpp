// Loaded (LD_PRELOAD) into the program and into the bare window alike, this ends the process
// with status 0 as soon as a main window has been painted for the first time: the process's
// lifetime is then its time to a shown window. Nothing of the process's teardown is counted.
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include <unistd.h>

namespace {

class Shown_Window_Probe : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The paint event is delivered to the window and its children; once it is handled the
        // picture is in the backing store, which the platform shows.
        if (event->type() == QEvent::Paint && !Ending && qobject_cast<QMainWindow *>(watched)) {
            Ending = true;
            QTimer::singleShot(0, [] { _exit(0); });
        }
        return false;
    }

private:
    bool Ending = false;
};

void Start_Probe()
{
    QCoreApplication::instance()->installEventFilter(new Shown_Window_Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start_Probe)
