#pragma once

#include <QDateEdit>

#include <string>

// Date edit of the component panel and of the project information dialog: drop-down
// calendar, year/month/day. It can also show that a stored date text does not read as a
// date; such a text is given back unchanged until the user picks a date.
class S_Date_Edit : public QDateEdit {
    Q_OBJECT
public:
    explicit S_Date_Edit(QWidget *parent = nullptr);

    // Shows the stored text read as a short date. False (and the edit shows that there is no
    // readable date) when it does not read; no dateChanged is emitted for an unreadable text.
    bool Set_Date_Text(const std::string &text);
    // The date in the program's short date format, or the unreadable text given last when the
    // user has not picked a date since.
    std::string Date_Text() const;
    // Shows no text at all, for no component; no dateChanged is emitted.
    void Show_Nothing();
    bool Has_Readable_Date() const;

    // What the edit shows while it holds no readable date.
    static const QString No_Date_Text;

protected:
    QString textFromDateTime(const QDateTime &date_time) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The edit's lowest date stands for "no readable date"; no real date gets near it.
    static const QDate No_Date;

    // The calendar is made when a click may first open it (the drop-down opens on a click only),
    // not with the edit: most edits never open it, and it costs more to make than the edit.
    void Watch_Calendar();

    std::string Unreadable_Text;
    bool Showing_Nothing = false;
    bool Calendar_Watched = false;
};
