// Loaded into the real program (LD_PRELOAD) by the process tests, this plays the user: it
// answers the program's message boxes and file dialogs and triggers its commands, through the
// real widgets, and writes what it saw to a log. The program itself carries no test hooks.
//
//   TK360R_AGENT_ACTIONS  commands once the main window is up, comma-separated: an action's
//                         object name (triggered), or "type:TEXT" (keys typed at the end of the
//                         component name edit)
//   TK360R_AGENT_ANSWERS  button captions to click on the message boxes, in the order they come
//   TK360R_AGENT_SAVE_AS  after the commands: 另存为… into this file, then close the window
//   TK360R_AGENT_LOG      "question: TEXT" per message box, "title: TITLE modified: 0|1" once
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

QStringList List_From(const char *name)
{
    return qEnvironmentVariable(name).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void Log(const QString &line)
{
    QFile log(qEnvironmentVariable("TK360R_AGENT_LOG"));
    if (log.open(QIODevice::Append))
        log.write((line + QLatin1Char('\n')).toUtf8());
}

class Window_Agent : public QObject {
public:
    Window_Agent() : Actions(List_From("TK360R_AGENT_ACTIONS")), Answers(List_From("TK360R_AGENT_ANSWERS"))
    {
        Save_As = qEnvironmentVariable("TK360R_AGENT_SAVE_AS");
        connect(&Poll, &QTimer::timeout, this, [this] { Look(); });
        Poll.start(10);
    }

    // The program has settled once its event loop has had nothing left to do with the same
    // modal widget up (or none): the main window after a start-up step that goes on when its box
    // is closed, a dialog after it has filled itself in. The dispatcher is the main thread's,
    // there from the first event loop.
    void Watch_Idle()
    {
        if (Watching || !QAbstractEventDispatcher::instance())
            return;
        Watching = true;
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            Idle = true;
            Idle_Under = QApplication::activeModalWidget();
        });
    }
    bool Settled_Under(QWidget *modal) const { return Idle && Idle_Under == modal; }

private:
    QMainWindow *Main_Window() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("Main_Form") && widget->isVisible())
                return qobject_cast<QMainWindow *>(widget);
        return nullptr;
    }

    // Answers what is up; true when a box or dialog was there.
    bool Answer_Modal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box->property("tk360r_agent_answered").toBool())
                return true;
            box->setProperty("tk360r_agent_answered", true);
            Log(QStringLiteral("question: ") + box->text());
            const QString answer = Answers.isEmpty() ? QString() : Answers.takeFirst();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == answer) {
                    QTimer::singleShot(0, button, &QAbstractButton::click);
                    return true;
                }
            return true;
        }
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // The file name is typed over the starting name, as a user does (selectFile leaves
            // a name edit that has the focus alone), once the dialog is settled: seen idle
            // after it was first seen, its name edit focused.
            if (!dialog->property("tk360r_agent_seen").toBool()) {
                dialog->setProperty("tk360r_agent_seen", true);
                Idle = false;
                return true;
            }
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (Settled_Under(dialog) && name && name->hasFocus()) {
                name->setText(Save_As);
                static_cast<QDialog *>(dialog)->accept();
            }
            return true;
        }
        return modal != nullptr;
    }

    void Type_Into_Name(QMainWindow &window, const QString &text)
    {
        auto *edit = window.findChild<QLineEdit *>(QStringLiteral("Element_Name_Edit"));
        if (!edit)
            return;
        edit->setFocus();
        edit->end(false);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
            QCoreApplication::sendEvent(edit, &release);
        }
    }

    void Look()
    {
        Watch_Idle();
        if (Answer_Modal()) {
            Idle = false;
            return;
        }
        QMainWindow *window = Main_Window();
        // The commands wait until the program has settled after its last box (which may have
        // been answered inside a start-up step that goes on once it is closed).
        if (!window || !Settled_Under(nullptr))
            return;
        if (!Acted) {
            Acted = true;
            for (const QString &action : Actions) {
                if (action.startsWith(QLatin1String("type:")))
                    Type_Into_Name(*window, action.mid(5));
                else if (auto *found = window->findChild<QAction *>(action))
                    found->trigger();
            }
            Log(QStringLiteral("title: %1 modified: %2").arg(window->windowTitle()).arg(window->isWindowModified()));
            // Saving runs the file dialog's modal loop; from a timer of its own, so that the
            // polling timer (which never fires inside its own handler) goes on meanwhile.
            if (!Save_As.isEmpty())
                QTimer::singleShot(0, window, [window] {
                    if (auto *save = window->findChild<QAction *>(QStringLiteral("Save_As_Act")))
                        save->trigger();
                    Log(QStringLiteral("saved: modified: %1").arg(window->isWindowModified()));
                    window->close();
                });
        }
    }

    QStringList Actions;
    QStringList Answers;
    QString Save_As;
    QTimer Poll;
    bool Acted = false;
    bool Watching = false;
    bool Idle = false;
    QPointer<QWidget> Idle_Under;
};

void Start_Agent()
{
    // The platform's own file dialog is no widget the agent could fill in.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    (new Window_Agent)->setParent(QCoreApplication::instance()); // lives as long as the application
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start_Agent)
