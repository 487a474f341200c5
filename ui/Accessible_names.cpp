#include "ui/Accessible_names.h"

#include "model/Depth_element.h"
#include "model/Element_summary.h"
#include "text/S_text_codec.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

namespace {

// Controls that no label stands beside, by object name.
struct Unlabelled {
    const char *Object_Name;
    const char *Name;
};
constexpr Unlabelled Unlabelled_Controls[] = {
    {"Element_List", "构件列表"},
    {"Data_View_Grid", "测点数据"},
    {"Element_View", "厚度曲线"},
    {"Logo_Image", "TK360-R 非金属板厚度测试仪"},
    {"qt_toolbar_ext_button", "更多工具"}, // Qt's button for the toolbar's overflow
};

QString Name_From_Label(const QString &label)
{
    // Compiled once: every labelled control of every window comes through here.
    static const QRegularExpression mnemonic(QStringLiteral("&(?!&)"));
    QString name = label;
    name.remove(mnemonic);
    name.replace(QStringLiteral("&&"), QStringLiteral("&"));
    name = name.trimmed();
    while (name.endsWith(QChar(u'：')) || name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name.trimmed();
}

void Name(QWidget *control, const QString &name)
{
    if (control && control->accessibleName().isEmpty() && !name.isEmpty())
        control->setAccessibleName(name);
}

// The chart is read as a chart, not as an empty panel.
QAccessibleInterface *Chart_Interface(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || widget->objectName() != QLatin1String("Element_View"))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Chart);
}

// Before the chart's interface is first made, which the first name or description set on it does.
void Give_The_Chart_Its_Role()
{
    static const bool installed = (QAccessible::installFactory(Chart_Interface), true);
    (void)installed;
}

} // namespace

void Name_Controls(QWidget *root)
{
    Give_The_Chart_Its_Role();
    for (QLabel *label : root->findChildren<QLabel *>())
        Name(label->buddy(), Name_From_Label(label->text()));
    for (const Unlabelled &control : Unlabelled_Controls)
        for (QWidget *widget : root->findChildren<QWidget *>(QLatin1String(control.Object_Name)))
            Name(widget, QString::fromUtf8(control.Name));
}

void Describe_Chart(QWidget &chart, const Depth_Element *shown)
{
    Give_The_Chart_Its_Role();
    if (!shown) {
        chart.setAccessibleDescription(QStringLiteral("没有构件"));
        return;
    }
    const int readings = shown->Reading_Count();
    chart.setAccessibleDescription(
        QStringLiteral("构件 %1：%2 个测点，合格率 %3")
            .arg(Gbk_To_QString(shown->Name.str()))
            .arg(readings)
            .arg(QString::fromStdString(Pass_Rate_Text(Counted_Passes(*shown), readings))));
}
