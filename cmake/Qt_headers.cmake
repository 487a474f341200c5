# Parsing Qt's headers is most of the compile time of a Qt layer's file. The layers that paint
# and read files share one precompiled set of Qt's core and painting headers; the windows have
# their own set with the widgets. A precompiled header is only shared between compilations with
# the same options and definitions: the shared one is made with the definitions of Qt6::Core,
# which every Qt layer has, and none of the others.

set(tk360r_std_headers <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional>
                       <string> <utility> <vector>)
set(tk360r_qt_gui_headers ${tk360r_std_headers} <QBuffer> <QByteArray> <QDateTime> <QDir> <QFile>
                          <QFileInfo> <QFont> <QFontMetricsF> <QGuiApplication> <QImage> <QObject>
                          <QPainter> <QPen> <QRawFont> <QString> <QStringList>)
set(tk360r_qt_widget_headers ${tk360r_qt_gui_headers} <QAction> <QApplication> <QDialog> <QHBoxLayout>
                             <QKeyEvent> <QLabel> <QLineEdit> <QMainWindow> <QMenu> <QPlainTextEdit>
                             <QPushButton> <QSpinBox> <QStatusBar> <QTimer> <QUndoStack> <QVBoxLayout>
                             <QWidget>)

file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/Qt_headers.cpp
     CONTENT "// Compiled only to build the precompiled Qt headers that the Qt layers share.\n")
add_library(tk360r_qt_gui_headers OBJECT ${PROJECT_BINARY_DIR}/Qt_headers.cpp)
set_target_properties(tk360r_qt_gui_headers PROPERTIES AUTOMOC OFF)
target_link_libraries(tk360r_qt_gui_headers PRIVATE Qt6::Core)
target_include_directories(tk360r_qt_gui_headers PRIVATE $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>)
target_precompile_headers(tk360r_qt_gui_headers PRIVATE ${tk360r_qt_gui_headers})

# Compiles the Qt library target with the shared precompiled headers.
function(tk360r_use_qt_gui_headers target)
  target_precompile_headers(${target} REUSE_FROM tk360r_qt_gui_headers)
endfunction()
