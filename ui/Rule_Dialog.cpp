/*
 * Shows an acceptance rule in a form and reads the user's choice back out. The constructor fills
 * the rule list from Built_In_Rules(), so a position in that combo box is also a position in the
 * rules, and Rule_Chosen and Chosen_Rule rely on this. Show_Rule writes a rule's numbers into the
 * fields and enables just those that may be edited. After the dialog closes, Chosen_Rule gives the
 * rule and Apply_Limits_To tells which components get its limits; both read the widgets, as no
 * separate copy of the rule is kept.
 */
#include "ui/Rule_Dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The range must be set before any value, since setValue() clamps to it. The suffix is display
// only: value() still gives the bare number.
QSpinBox *Number_Spin(const char *name, int lowest, int highest, const QString &suffix, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(lowest, highest);
    spin->setSuffix(suffix);
    return spin;
}

} // namespace

TRule_Dialog::TRule_Dialog(const Acceptance_Rule &rule, bool has_current, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Rule_Dialog"));
    setWindowTitle(QStringLiteral("评定规则"));
    Rule_Combo = new QComboBox(this);
    Rule_Combo->setObjectName(QStringLiteral("Rule_Combo"));
    for (const Acceptance_Rule &built_in : Built_In_Rules())
        Rule_Combo->addItem(QString::fromStdString(built_in.Name));
    Positive_Limit_Spin = Number_Spin("Positive_Limit_Spin", -9999, 99999, QStringLiteral(" mm"), this);
    Negative_Limit_Spin = Number_Spin("Negative_Limit_Spin", -9999, 99999, QStringLiteral(" mm"), this);
    Judged_Combo = new QComboBox(this);
    Judged_Combo->setObjectName(QStringLiteral("Judged_Combo"));
    Judged_Combo->addItems({QStringLiteral("每个测点"), QStringLiteral("每个构件（平均值取整到 1 mm）")});
    Pass_Percent_Spin = Number_Spin("Pass_Percent_Spin", 0, 100, QStringLiteral(" %"), this);
    Second_Sample_Percent_Spin = Number_Spin("Second_Sample_Percent_Spin", 0, 100, QStringLiteral(" %"), this);
    Cap_Spin = new QDoubleSpinBox(this);
    Cap_Spin->setObjectName(QStringLiteral("Cap_Spin"));
    // The field holds tenths as a decimal: with one decimal, 0 to 10 stands for Cap_Tenths 0 to
    // 100.
    Cap_Spin->setRange(0, 10);
    Cap_Spin->setDecimals(1);
    Cap_Spin->setSingleStep(0.1);
    // Qt shows this text in place of the number at the minimum, so a cap of 0 reads as no cap.
    Cap_Spin->setSpecialValueText(QStringLiteral("无"));
    Apply_Combo = new QComboBox(this);
    Apply_Combo->setObjectName(QStringLiteral("Apply_Combo"));
    // The items must keep the order of Limits_To, because the index is cast to that enum and the
    // enum is used as an index.
    Apply_Combo->addItems({QStringLiteral("不改变构件的允许偏差"), QStringLiteral("全部构件"), QStringLiteral("当前构件")});
    // Current_Component is the last item, so taking it out leaves the other indexes equal to their
    // enum values.
    if (!has_current)
        Apply_Combo->removeItem(Current_Component);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("评定规则："), Rule_Combo);
    form->addRow(QStringLiteral("允许正偏差："), Positive_Limit_Spin);
    form->addRow(QStringLiteral("允许负偏差："), Negative_Limit_Spin);
    form->addRow(QStringLiteral("判定对象："), Judged_Combo);
    form->addRow(QStringLiteral("合格率不低于："), Pass_Percent_Spin);
    form->addRow(QStringLiteral("可复检的合格率不低于："), Second_Sample_Percent_Spin);
    form->addRow(QStringLiteral("不合格点偏差上限（倍）："), Cap_Spin);
    form->addRow(QStringLiteral("允许偏差应用于："), Apply_Combo);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons);

    const int index = Rule_Combo->findText(QString::fromStdString(rule.Name));
    Rule_Combo->setCurrentIndex(index < 0 ? 0 : index);
    // Shows the numbers of the rule passed in, which may differ from the built-in of the same
    // name. The signal is connected only afterwards; otherwise selecting the name above could load
    // the built-in numbers first.
    Show_Rule(rule);
    connect(Rule_Combo, &QComboBox::currentIndexChanged, this, &TRule_Dialog::Rule_Chosen);
}

void TRule_Dialog::Rule_Chosen(int index)
{
    const auto rules = Built_In_Rules();
    // The combo box reports -1 when nothing is selected; the fields then stay as they are.
    if (index >= 0 && static_cast<std::size_t>(index) < rules.size())
        Show_Rule(rules[static_cast<std::size_t>(index)]);
}

void TRule_Dialog::Show_Rule(const Acceptance_Rule &rule)
{
    Positive_Limit_Spin->setValue(rule.Positive_Limit);
    Negative_Limit_Spin->setValue(rule.Negative_Limit);
    Judged_Combo->setCurrentIndex(rule.What == Acceptance_Rule::Components ? 1 : 0);
    Pass_Percent_Spin->setValue(rule.Pass_Percent);
    Second_Sample_Percent_Spin->setValue(rule.Second_Sample_Percent);
    Cap_Spin->setValue(rule.Cap_Tenths / 10.0);
    // A built-in rule's numbers are shown, not changed; one without limits or verdict has none.
    for (QWidget *number : std::initializer_list<QWidget *>{Positive_Limit_Spin, Negative_Limit_Spin})
        number->setEnabled(rule.Editable && rule.Has_Limits);
    for (QWidget *number : std::initializer_list<QWidget *>{Judged_Combo, Pass_Percent_Spin, Second_Sample_Percent_Spin, Cap_Spin})
        number->setEnabled(rule.Editable && rule.Has_Verdict);
    // A rule without limits has nothing to hand to components, so the choice is locked and put
    // back to No_Component.
    Apply_Combo->setEnabled(rule.Has_Limits);
    if (!rule.Has_Limits)
        Apply_Combo->setCurrentIndex(No_Component);
}

// Starts from a copy of the built-in rule, so the name and flags come from the list, and
// overwrites the numbers only when the rule is editable. No selection (-1) counts as the first
// rule. Built_In_Rules() must not be empty, since the last valid index is size() - 1.
Acceptance_Rule TRule_Dialog::Chosen_Rule() const
{
    const auto rules = Built_In_Rules();
    const auto index = static_cast<std::size_t>(std::max(0, Rule_Combo->currentIndex()));
    Acceptance_Rule rule = rules[std::min(index, rules.size() - 1)];
    if (!rule.Editable)
        return rule;
    rule.Positive_Limit = Positive_Limit_Spin->value();
    rule.Negative_Limit = Negative_Limit_Spin->value();
    rule.What = Judged_Combo->currentIndex() == 1 ? Acceptance_Rule::Components : Acceptance_Rule::Readings;
    rule.Pass_Percent = Pass_Percent_Spin->value();
    rule.Second_Sample_Percent = Second_Sample_Percent_Spin->value();
    // Rounds to the nearest tenth, so a tiny floating-point error cannot lower the result: 1.5 in
    // the field gives 15.
    rule.Cap_Tenths = static_cast<int32_t>(std::lround(Cap_Spin->value() * 10));
    return rule;
}

TRule_Dialog::Limits_To TRule_Dialog::Apply_Limits_To() const
{
    return Apply_Combo->isEnabled() ? static_cast<Limits_To>(Apply_Combo->currentIndex()) : No_Component;
}
