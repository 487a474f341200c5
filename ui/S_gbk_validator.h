#pragma once

#include <QValidator>

class QLineEdit;

// Usage: Accept_Gbk_Only(edit); the edit then drops whatever code page 936 cannot store.
//
// Characters the project file cannot hold (emoji, Korean, ...) are taken out of what is typed
// or pasted, the rest is kept, and a tool tip at the edit says so; nothing reaches the file
// as "?" or is lost on saving.
class S_Gbk_Validator : public QValidator {
    Q_OBJECT
public:
    explicit S_Gbk_Validator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Shown at the edit when characters were dropped.
    static const QString Dropped_Text;
};

// Installs an S_Gbk_Validator owned by the edit.
void Accept_Gbk_Only(QLineEdit *edit);
