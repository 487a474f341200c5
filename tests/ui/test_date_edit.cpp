/*
 * Feeds a date edit the texts a project file may hold and the keys and clicks of a user, and
 * checks what it shows, gives back and announces. Text goes in through Set_Date_Text and comes out
 * through Date_Text: a readable date comes back in one short form, an unreadable one unchanged.
 * The fixture shows a fresh edit for each test and records its dateChanged signals. Tests that
 * count signals exactly clear the record after their setup, so that the count belongs to the step
 * under test.
 */
#include "ui/S_date_edit.h"

#include "tests/ui/Gui_test_environment.h"
#include "model/Short_date.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class Date_Edit_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keys and clicks need a window on the screen. A failed ASSERT here keeps the test body
        // from running.
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }

    std::string Today() const { return Today_Short_Date(); }

    // A click on the drop-down arrow at the edit's right end.
    QCalendarWidget *Open_Calendar()
    {
        // The widget is returned whether or not the click opened it, so callers check that it is
        // visible.
        QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(edit.width() - 4, edit.height() / 2));
        return edit.calendarWidget();
    }

    S_Date_Edit edit;
    // Declared after the edit, because it connects to it when it is constructed.
    QSignalSpy changes{&edit, &QDateEdit::dateChanged};
};

TEST_F(Date_Edit_Test, ReadsEveryStoredFormOfTheSameDate)
{
    // Separator, leading zeros and outer blanks make no difference: "2013-04-09" is shown with its
    // zeros but given back as "2013-4-9".
    for (const char *stored : {"2013-4-9", "2013-04-09", "2013/4/9", "2013.04.09", " 2013-4-9 "}) {
        SCOPED_TRACE(stored);
        EXPECT_TRUE(edit.Set_Date_Text(stored));
        EXPECT_TRUE(edit.Has_Readable_Date());
        EXPECT_EQ(edit.date(), QDate(2013, 4, 9));
        EXPECT_EQ(edit.text(), QStringLiteral("2013-04-09"));
        EXPECT_EQ(edit.Date_Text(), "2013-4-9");
    }
}

TEST_F(Date_Edit_Test, ReadableTextRaisesDateChangedLikeAnyNewDate)
{
    edit.Set_Date_Text("2013-4-9");
    changes.clear();
    edit.Set_Date_Text("2014-12-31");
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toDate(), QDate(2014, 12, 31));
}

TEST_F(Date_Edit_Test, UnreadableTextShowsNoDateAndIsGivenBackUnchanged)
{
    // Covers a day that does not exist, the day written first, words, a time after the date, year
    // 0 and a two-digit year.
    for (const char *stored : {"", "2013-2-30", "13/04/2013", "April 9", "2013-4-9 10:00", "0-1-1", "99-12-31"}) {
        SCOPED_TRACE(stored);
        // Each turn starts from a readable date, so the missing date is the work of this text and
        // not left over from the turn before.
        edit.Set_Date_Text("2013-4-9");
        changes.clear();
        EXPECT_FALSE(edit.Set_Date_Text(stored));
        EXPECT_EQ(changes.count(), 0);
        EXPECT_FALSE(edit.Has_Readable_Date());
        EXPECT_EQ(edit.text(), S_Date_Edit::No_Date_Text);
        EXPECT_EQ(edit.Date_Text(), stored);
    }
}

TEST_F(Date_Edit_Test, ReadableTextAfterUnreadableOneIsShownAndRaisesDateChanged)
{
    edit.Set_Date_Text("bad");
    changes.clear();
    EXPECT_TRUE(edit.Set_Date_Text("2013-4-9"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(edit.Date_Text(), "2013-4-9");
}

TEST_F(Date_Edit_Test, SteppingFromNoDateStartsAtToday)
{
    // Both keys land on today itself, not on the day after or before it.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        edit.Set_Date_Text("bad");
        changes.clear();
        QTest::keyClick(&edit, key);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_TRUE(edit.Has_Readable_Date());
        EXPECT_EQ(edit.Date_Text(), Today());
    }
}

TEST_F(Date_Edit_Test, TypingOverNoDateEntersTheTypedDate)
{
    edit.Set_Date_Text("bad");
    QTest::keyClicks(&edit, "20140509");
    EXPECT_EQ(edit.text(), QStringLiteral("2014-05-09"));
    EXPECT_EQ(edit.Date_Text(), "2014-5-9");
    // At least one, since the digits may pass through other valid dates on the way to the last
    // one.
    EXPECT_GE(changes.count(), 1);
}

TEST_F(Date_Edit_Test, CalendarOpensOnTheCurrentMonthWhenThereIsNoDate)
{
    edit.Set_Date_Text("bad");
    QCalendarWidget *calendar = Open_Calendar();
    ASSERT_TRUE(calendar->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    // Opening the calendar alone chooses no date.
    EXPECT_FALSE(edit.Has_Readable_Date());

    // The keys go to the widget with the focus, which is in the open calendar and not the edit.
    // Right moves the selection and Return takes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    ASSERT_TRUE(edit.Has_Readable_Date());
    // Read from the calendar, not worked out from today, so the test also holds at the end of a
    // month.
    const QDate picked = calendar->selectedDate();
    EXPECT_EQ(edit.date(), picked);
    EXPECT_EQ(edit.Date_Text(), Format_Short_Date({picked.year(), picked.month(), picked.day()}));
    EXPECT_GE(changes.count(), 1);
}

TEST_F(Date_Edit_Test, CalendarOpensOnTheShownDate)
{
    edit.Set_Date_Text("2013-4-9");
    QCalendarWidget *calendar = Open_Calendar();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2013, 4, 9));
    // Escape closes the calendar without taking a date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(edit.Date_Text(), "2013-4-9");
}

} // namespace
