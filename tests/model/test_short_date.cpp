// The program's short date: written "%d-%d-%d", read back in the forms other machines store.
#include "model/Short_date.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// These tests take dates from fields to text and back. Today's date is checked against the system
// clock, and a table of texts is run through Parse_Short_Date, one test for each entry, with
// Invalid building the entries that must be refused.
TEST(Model_Short_Date, Format_Has_No_Leading_Zeros)
{
    EXPECT_EQ(Format_Short_Date({2013, 4, 9}), "2013-4-9");
    EXPECT_EQ(Format_Short_Date({2011, 12, 31}), "2011-12-31");
}

TEST(Model_Short_Date, Today_Is_The_Local_Date_And_Reads_Back)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string today = Today_Short_Date();
    Civil_Date parsed;
    ASSERT_TRUE(Parse_Short_Date(today, parsed)) << today;
    // Midnight may pass between the two clock readings; then the day after is right too.
    if (parsed.Day != local.tm_mday)
        GTEST_SKIP() << "the date changed during the test";
    // tm_year counts from 1900 and tm_mon from 0, so April 2013 is held as 113 and 3.
    EXPECT_EQ(parsed.Year, local.tm_year + 1900);
    EXPECT_EQ(parsed.Month, local.tm_mon + 1);
    EXPECT_EQ(today, Format_Short_Date(parsed));
}

// Year, Month and Day are compared only when Valid is true.
struct Parse_Case {
    const char *Text;
    bool Valid;
    int Year;
    int Month;
    int Day;
};

// GoogleTest finds this through the namespace of Parse_Case; without it, failures would show the
// raw bytes of the struct.
void PrintTo(const Parse_Case &c, std::ostream *out)
{
    *out << '"' << c.Text << '"';
}

Parse_Case Invalid(const char *text)
{
    return {text, false, 0, 0, 0};
}

class Model_Short_Date_Parse : public testing::TestWithParam<Parse_Case> {};

TEST_P(Model_Short_Date_Parse, Reads_Valid_Dates_And_Refuses_The_Rest)
{
    const Parse_Case &c = GetParam();
    // The starting values differ from those in the table, so a refused "2013-2-29" that had
    // already stored its year would show 2013 instead of 1.
    Civil_Date date{1, 2, 3};
    ASSERT_EQ(Parse_Short_Date(c.Text, date), c.Valid);
    if (!c.Valid) {
        EXPECT_EQ(date.Year, 1); // left alone
        return;
    }
    EXPECT_EQ(date.Year, c.Year);
    EXPECT_EQ(date.Month, c.Month);
    EXPECT_EQ(date.Day, c.Day);
}

// The separator may be a dash, slash or dot, but the same one twice. 2000 is a leap year because
// 400 divides it, while 1900 is not. A five-digit year or a three-digit month is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Model_Short_Date_Parse,
    testing::Values(Parse_Case{"2013-4-9", true, 2013, 4, 9}, Parse_Case{"2013-04-09", true, 2013, 4, 9},
                    Parse_Case{"2013/4/9", true, 2013, 4, 9}, Parse_Case{"2013.04.09", true, 2013, 4, 9},
                    Parse_Case{" 2011-5-6 ", true, 2011, 5, 6}, Parse_Case{"2000-2-29", true, 2000, 2, 29},
                    Parse_Case{"2012-2-29", true, 2012, 2, 29}, Parse_Case{"2013-12-31", true, 2013, 12, 31},
                    Invalid("1900-2-29"), Invalid("2013-2-29"), Invalid("2013-4-31"),
                    Invalid("2013-13-1"), Invalid("2013-0-10"), Invalid("2013-1-0"),
                    Invalid("0-1-1"), Invalid("2013-4/9"), Invalid("2013 4 9"),
                    Invalid("2013-4"), Invalid("2013-4-9x"), Invalid("2013-4-9-1"),
                    Invalid("20130-4-9"), Invalid("2013-004-9"), Invalid(""),
                    Invalid("-4-9"), Invalid("abc")));

} // namespace
