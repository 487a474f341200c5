/*
 * Gives the program its style, colours, font and icons. Apply_Look sets these on the application
 * and prepares the icon theme search, so it has to run before Action_Icon fetches icons, which
 * looks in that theme first and falls back to a standard picture of the current style.
 * Program_Icon works without the theme: it returns an icon whose engine holds only a function at
 * first, and the built-in pictures are listed when the icon is first needed.
 */
#include "ui/Main_Form_Look.h"

#include <QApplication>
#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>

#include <functional>
#include <utility>

namespace {

QPalette Blue_Palette()
{
    // A colour set without a group goes to all groups, the disabled one included. The Disabled
    // colours at the end must therefore come after the others, or they would be overwritten.
    QPalette palette;
    const QColor window(0xE8, 0xF0, 0xF9);
    const QColor button(0xDC, 0xE8, 0xF6);
    const QColor text(0x1F, 0x2D, 0x3D);
    const QColor highlight(0x3A, 0x78, 0xC3);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF2, 0xF7, 0xFD));
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE8));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x7A, 0x88, 0x99));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0xF7, 0xFA, 0xFE));
    palette.setColor(QPalette::Midlight, QColor(0xC9, 0xDA, 0xEE));
    palette.setColor(QPalette::Mid, QColor(0x9D, 0xB5, 0xD3));
    palette.setColor(QPalette::Dark, QColor(0x6F, 0x8C, 0xB0));
    palette.setColor(QPalette::Shadow, QColor(0x3C, 0x4E, 0x66));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight);
    // Disabled edits show their values readable, on the window colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x44, 0x55, 0x6A));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF1, 0xF5, 0xFA));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7A, 0x88, 0x99));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7A, 0x88, 0x99));
    return palette;
}

// The two places an icon is looked for, in the order they are tried.
struct Icon_Source {
    const char *Theme_Name;
    QStyle::StandardPixmap Standard;
};

Icon_Source Source_Of(Action_Icon_Kind kind)
{
    switch (kind) {
    case Action_Icon_Kind::New:
        return {"document-new", QStyle::SP_FileIcon};
    case Action_Icon_Kind::Open:
        return {"document-open", QStyle::SP_DialogOpenButton};
    case Action_Icon_Kind::Save:
        return {"document-save", QStyle::SP_DialogSaveButton};
    case Action_Icon_Kind::Print:
        return {"document-print", QStyle::SP_FileDialogDetailedView};
    case Action_Icon_Kind::Print_Preview:
        return {"document-print-preview", QStyle::SP_FileDialogContentsView};
    case Action_Icon_Kind::Import:
        return {"go-down", QStyle::SP_ArrowDown};
    case Action_Icon_Kind::Add:
        return {"list-add", QStyle::SP_FileDialogNewFolder};
    case Action_Icon_Kind::Remove:
        return {"list-remove", QStyle::SP_TrashIcon};
    case Action_Icon_Kind::Exit:
        return {"application-exit", QStyle::SP_DialogCloseButton};
    case Action_Icon_Kind::Recompute:
        return {"view-refresh", QStyle::SP_BrowserReload};
    }
    // Reached only by a value that is none of the enumerators.
    return {"", QStyle::SP_FileIcon};
}

} // namespace

void Apply_Look(QApplication &application)
{
    // The application owns the style from here on.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(Blue_Palette());
    QFont font = application.font();
    // Tried in this order, so Latin letters come from Tahoma where it is installed and Chinese
    // ones from the first later family that has them.
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
    // Pixels, not points, so the text keeps its height beside edits of a fixed pixel height.
    font.setPixelSize(12);
    application.setFont(font);
    // Without a desktop session Qt knows no icon theme and searches none of the system's icon
    // folders; the common default theme is tried first, in the folders a desktop searches.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QStringList folders;
    for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + QLatin1String("/icons");
    // Folders Qt already knows follow the desktop's and are not repeated; /usr/share/icons found
    // in both lists stays at its first place.
    for (const QString &known : QIcon::themeSearchPaths())
        if (!folders.contains(known))
            folders << known;
    QIcon::setThemeSearchPaths(folders);
}

namespace {

// An icon that is made the first time it is drawn or asked about.
class Deferred_Icon_Engine : public QIconEngine {
public:
    explicit Deferred_Icon_Engine(std::function<QIcon()> make) : Make(std::move(make)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Drawing and size questions all go through Icon(), so whichever comes first makes the
        // icon.
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // size is in device pixels, while QIcon::pixmap wants it before scaling: 48 by 48 at scale
        // 2 is asked for as 24 by 24 with ratio 2.
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // Asked by every window the icon is given to; an icon still to be made is not null.
    bool isNull() override { return !Make && Made.isNull(); }
    QString key() const override { return QStringLiteral("tk360r.deferred"); }
    // The copy takes Make along if it is still set, and then makes an icon of its own; otherwise
    // it shares what was made.
    QIconEngine *clone() const override { return new Deferred_Icon_Engine(*this); }

private:
    const QIcon &Icon()
    {
        // exchange empties Make before the function runs, so it is called once only and Made is
        // returned directly afterwards.
        if (Make)
            Made = std::exchange(Make, nullptr)();
        return Made;
    }

    std::function<QIcon()> Make;
    QIcon Made;
};

QIcon Themed_Or_Standard(const Icon_Source &source)
{
    const QIcon themed = QIcon::fromTheme(QLatin1String(source.Theme_Name));
    if (!themed.isNull())
        return themed;
    // The current style supplies this one, so a QApplication must exist by now.
    return QApplication::style()->standardIcon(source.Standard);
}

} // namespace

QIcon Action_Icon(Action_Icon_Kind kind)
{
    return Themed_Or_Standard(Source_Of(kind));
}

QIcon Program_Icon()
{
    // The drawing built into the program, the same files the desktop's theme installs; its sizes
    // are read only once something first asks for the icon (a title bar, the About box), not at
    // start.
    return QIcon(new Deferred_Icon_Engine([] {
        QIcon built_in;
        // Both %1 take the same number: 16 gives :/icons/16x16/apps/tk360r.png.
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
            built_in.addFile(QStringLiteral(":/icons/%1x%1/apps/tk360r.png").arg(size), QSize(size, size));
        return built_in;
    }));
}
