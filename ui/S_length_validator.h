#pragma once

#include <QValidator>

#include <cstddef>

class QLineEdit;

// Characters (Unicode code points, as the project file counts them) in text; a character outside
// the Basic Multilingual Plane counts once, not as its two UTF-16 units.
std::size_t Character_Count(const QString &text);

// Refuses a typed or pasted text longer than Limit characters; the edit keeps what it had.
// QLineEdit's own maximum length counts UTF-16 units and cuts a longer text that is set.
class S_Length_Validator : public QValidator {
    Q_OBJECT
public:
    S_Length_Validator(std::size_t limit, QObject *parent);

    State validate(QString &input, int &pos) const override;

private:
    std::size_t Limit;
};

// Installs an S_Length_Validator owned by the edit.
void Limit_Characters(QLineEdit *edit, std::size_t limit);
