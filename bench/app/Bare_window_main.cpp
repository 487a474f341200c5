// The start-up benchmark's baseline: a bare Qt main window with a menu, a status bar and an
// empty table, shown the way the program shows its own (maximised).
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("文件"))->addAction(QStringLiteral("打开"));
    window.setStatusBar(new QStatusBar(&window));
    window.setCentralWidget(new QTableWidget(0, 3, &window));
    window.showMaximized();
    return application.exec();
}
