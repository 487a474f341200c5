#include "ui/S_date_edit.h"

#include "model/Short_date.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

const QString S_Date_Edit::No_Date_Text = QStringLiteral("无效日期");
const QDate S_Date_Edit::No_Date(100, 1, 1);

S_Date_Edit::S_Date_Edit(QWidget *parent)
    : QDateEdit(QDate::currentDate(), parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(No_Date);
    setSpecialValueText(No_Date_Text);
}

void S_Date_Edit::Watch_Calendar()
{
    if (Calendar_Watched)
        return;
    Calendar_Watched = true;
    calendarWidget()->installEventFilter(this);
}

bool S_Date_Edit::Set_Date_Text(const std::string &text)
{
    if (Showing_Nothing) {
        Showing_Nothing = false;
        setSpecialValueText(No_Date_Text);
    }
    Civil_Date parsed;
    if (Parse_Short_Date(text, parsed)) {
        const QDate date(parsed.Year, parsed.Month, parsed.Day);
        if (date > No_Date) {
            Unreadable_Text.clear();
            setDate(date);
            return true;
        }
    }
    Unreadable_Text = text;
    // The stored text is kept as it is; showing "no date" is not a change the user made.
    const QSignalBlocker blocker(this);
    setDate(No_Date);
    return false;
}

void S_Date_Edit::Show_Nothing()
{
    Unreadable_Text.clear();
    const QSignalBlocker blocker(this);
    // Without a special text the lowest date is shown as a date, and that text is empty.
    Showing_Nothing = true;
    setSpecialValueText(QString());
    setDate(No_Date);
}

QString S_Date_Edit::textFromDateTime(const QDateTime &date_time) const
{
    return Showing_Nothing ? QString() : QDateEdit::textFromDateTime(date_time);
}

std::string S_Date_Edit::Date_Text() const
{
    if (!Has_Readable_Date())
        return Unreadable_Text;
    const QDate shown = date();
    return Format_Short_Date({shown.year(), shown.month(), shown.day()});
}

bool S_Date_Edit::Has_Readable_Date() const
{
    return date() != No_Date;
}

void S_Date_Edit::stepBy(int steps)
{
    // Stepping from "no date" starts at today rather than at the edit's lowest date.
    if (!Has_Readable_Date()) {
        setDate(QDate::currentDate());
        return;
    }
    QDateEdit::stepBy(steps);
}

void S_Date_Edit::mousePressEvent(QMouseEvent *event)
{
    Watch_Calendar();
    QDateEdit::mousePressEvent(event);
}

void S_Date_Edit::keyPressEvent(QKeyEvent *event)
{
    // Typing over "no date" edits today's date, year first, instead of appending to the notice.
    if (!Has_Readable_Date() && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        setDate(QDate::currentDate());
        setSelectedSection(YearSection);
    }
    QDateEdit::keyPressEvent(event);
}

QAbstractSpinBox::StepEnabled S_Date_Edit::stepEnabled() const
{
    if (!Has_Readable_Date())
        return StepUpEnabled | StepDownEnabled;
    return QDateEdit::stepEnabled();
}

bool S_Date_Edit::eventFilter(QObject *watched, QEvent *event)
{
    // Without a readable date the calendar opens on the current month, nothing selected.
    if (event->type() == QEvent::Show && !Has_Readable_Date()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}
