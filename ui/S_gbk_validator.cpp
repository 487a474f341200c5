/*
 * Filters text in place instead of refusing it: validate returns Acceptable either way, after
 * rebuilding the input from its storable characters when the whole does not encode.
 */
#include "ui/S_gbk_validator.h"

#include "text/S_text_codec.h"

#include <QLineEdit>
#include <QToolTip>

#include <algorithm>

const QString S_Gbk_Validator::Dropped_Text = QStringLiteral("工程文件无法保存的字符已略去");

namespace {

// Length in UTF-16 units of the character starting at text[i]: 2 for a surrogate pair.
qsizetype Character_Length(const QString &text, qsizetype i)
{
    const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    return pair ? 2 : 1;
}

bool Storable(QStringView character)
{
    // Plain ASCII skips the codec; NUL does not take this shortcut and is left to Gbk_Can_Encode.
    const char16_t first = character.at(0).unicode();
    if (character.size() == 1 && first > 0 && first < 0x80)
        return true;
    return Gbk_Can_Encode(character.toString());
}

void Tell_Dropped(QObject *owner)
{
    auto *widget = qobject_cast<QWidget *>(owner);
    // A hidden edit gets no tip, though its text is filtered all the same.
    if (!widget || !widget->isVisible())
        return;
    QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height())), S_Gbk_Validator::Dropped_Text, widget);
}

} // namespace

S_Gbk_Validator::S_Gbk_Validator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State S_Gbk_Validator::validate(QString &input, int &pos) const
{
    if (Gbk_Can_Encode(input))
        return Acceptable;
    QString kept;
    kept.reserve(input.size());
    // The cursor moves back by the dropped units before it. With "a", a dropped surrogate pair and
    // the cursor at 3, it ends at 1; a cursor inside the pair, at 2, also ends at 1.
    int kept_pos = pos;
    for (qsizetype i = 0; i < input.size();) {
        const qsizetype length = Character_Length(input, i);
        const QStringView character = QStringView(input).mid(i, length);
        if (Storable(character))
            kept += character;
        else if (i < pos)
            kept_pos -= static_cast<int>(std::min<qsizetype>(length, pos - i));
        i += length;
    }
    input = kept;
    pos = kept_pos;
    Tell_Dropped(parent());
    return Acceptable;
}

void Accept_Gbk_Only(QLineEdit *edit)
{
    edit->setValidator(new S_Gbk_Validator(edit));
}
