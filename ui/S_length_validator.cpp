/*
 * Counts code points at each validation and answers Invalid above the limit, leaving the input
 * itself unchanged.
 */
#include "ui/S_length_validator.h"

#include <QLineEdit>

std::size_t Character_Count(const QString &text)
{
    std::size_t count = 0;
    // A pair advances i twice but count once: "a" plus an emoji is 3 units and counts 2. A lone
    // surrogate counts as one.
    for (qsizetype i = 0; i < text.size(); ++i, ++count)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return count;
}

S_Length_Validator::S_Length_Validator(std::size_t limit, QObject *parent)
    : QValidator(parent), Limit(limit)
{
}

QValidator::State S_Length_Validator::validate(QString &input, int &) const
{
    return Character_Count(input) <= Limit ? Acceptable : Invalid;
}

void Limit_Characters(QLineEdit *edit, std::size_t limit)
{
    edit->setValidator(new S_Length_Validator(limit, edit));
}
