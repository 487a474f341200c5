#pragma once

#include "model/Acceptance_rule.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

// 编辑 → 评定规则…: chooses the project's acceptance rule, shows its numbers (the user sets them
// for 自定义) and whether its limits go to the components.
class TRule_Dialog : public QDialog {
    Q_OBJECT
public:
    enum Limits_To { No_Component, All_Components, Current_Component };

    TRule_Dialog(const Acceptance_Rule &rule, bool has_current, QWidget *parent = nullptr);

    Acceptance_Rule Chosen_Rule() const;
    Limits_To Apply_Limits_To() const;

    QComboBox *Rule_Combo = nullptr;
    QSpinBox *Positive_Limit_Spin = nullptr;
    QSpinBox *Negative_Limit_Spin = nullptr;
    QComboBox *Judged_Combo = nullptr;
    QSpinBox *Pass_Percent_Spin = nullptr;
    QSpinBox *Second_Sample_Percent_Spin = nullptr;
    QDoubleSpinBox *Cap_Spin = nullptr;
    QComboBox *Apply_Combo = nullptr;
    QDialogButtonBox *Buttons = nullptr;

private:
    void Show_Rule(const Acceptance_Rule &rule);
    void Rule_Chosen(int index);
};
