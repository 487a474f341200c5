/*
 * Builds the whole About box in its constructor: a white sunken panel with the icon, the product
 * name, two version lines and a description, above an OK button that closes the dialog through
 * accept. Each widget has the panel or the dialog as its parent, so Qt deletes them with the
 * dialog. The accessible names come last, because they are looked up among the children that exist
 * by then.
 */
#include "ui/About_Form_Unit.h"

#include "ui/Accessible_names.h"
#include "ui/Main_Form_Look.h"
#include "model/Program_version.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAbout_Form::TAbout_Form(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("About_Form"));
    setWindowTitle(QStringLiteral("关于..."));
    setFixedSize(578, 343);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("About_Panel"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // A child widget normally lets its parent's background show through; the white set in the
    // palette is painted only with this on.
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);

    Logo_Image = new QLabel(panel);
    Logo_Image->setObjectName(QStringLiteral("Logo_Image"));
    Logo_Image->setAlignment(Qt::AlignCenter);
    // 64 by 64 is the upper limit: QIcon may return a smaller pixmap but does not enlarge one.
    Logo_Image->setPixmap(Program_Icon().pixmap(64, 64));

    Product_Label = new QLabel(QStringLiteral("TK360-R 非金属板厚度测试仪"), panel);
    Product_Label->setObjectName(QStringLiteral("Product_Label"));
    Product_Label->setAlignment(Qt::AlignCenter);
    // Starting from the label's own font keeps its family; only weight and size change.
    QFont bold = Product_Label->font();
    bold.setBold(true);
    bold.setPixelSize(19);
    Product_Label->setFont(bold);

    Version_Label = new QLabel(QStringLiteral("V1.0 2011-10-8"), panel);
    Version_Label->setObjectName(QStringLiteral("Version_Label"));
    Version_Label->setAlignment(Qt::AlignCenter);

    // The instrument's version line above stays as it is; this one names the program's own build.
    Program_Version_Label = new QLabel(QStringLiteral("软件版本 %1").arg(QLatin1String(Program_Version)), panel);
    Program_Version_Label->setObjectName(QStringLiteral("Program_Version_Label"));
    Program_Version_Label->setAlignment(Qt::AlignCenter);

    Contact_Label = new QLabel(
        QStringLiteral("本程序是 TK360-R 非金属板厚度测试仪的配套软件：从仪器下载测量数据，"
                       "管理检测工程，评定构件厚度，绘制厚度曲线并打印检测报告。"),
        panel);
    Contact_Label->setObjectName(QStringLiteral("Contact_Label"));
    // The description is far wider than the fixed window and would be cut off on one line.
    Contact_Label->setWordWrap(true);
    Contact_Label->setAlignment(Qt::AlignCenter);

    auto *panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(24, 20, 24, 20);
    panel_layout->setSpacing(12);
    panel_layout->addWidget(Logo_Image);
    panel_layout->addWidget(Product_Label);
    panel_layout->addWidget(Version_Label);
    panel_layout->addWidget(Program_Version_Label);
    // This stretch and the one after the description share the spare height equally, centring the
    // text in the space that is left.
    panel_layout->addStretch(1);
    panel_layout->addWidget(Contact_Label);
    panel_layout->addStretch(1);

    Ok_Btn = new QPushButton(QStringLiteral("确定"), this);
    Ok_Btn->setObjectName(QStringLiteral("Ok_Btn"));
    Ok_Btn->setDefault(true);
    connect(Ok_Btn, &QPushButton::clicked, this, &QDialog::accept);

    // Created without a parent; addLayout below hands it to the dialog's layout.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Ok_Btn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
    // Finds Logo_Image by its object name, so the names must be set before this call.
    Name_Controls(this);
}
