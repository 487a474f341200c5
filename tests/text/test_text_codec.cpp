// The conversion between code page 936 bytes and Qt strings, on the program's own texts.
#include "text/S_text_codec.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Codec_Case {
    const char *Label;
    QString Text;
    std::string Gbk;
};

void PrintTo(const Codec_Case &c, std::ostream *out)
{
    *out << c.Label;
}

class Text_Codec : public testing::TestWithParam<Codec_Case> {};

TEST_P(Text_Codec, Converts_Both_Ways_Byte_For_Byte)
{
    const Codec_Case &c = GetParam();
    bool ok = false;
    EXPECT_EQ(QString_To_Gbk(c.Text, &ok), c.Gbk);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Gbk_Can_Encode(c.Text));
    EXPECT_EQ(Gbk_To_QString(c.Gbk), c.Text);
    EXPECT_EQ(Gbk_To_QString(c.Gbk.c_str()), c.Text);
    static Gbk_Decoder shared; // one decoder for every case in turn, as an export uses it
    EXPECT_EQ(shared.Decode(c.Gbk), c.Text);
    std::string utf8 = "x";
    shared.Append_Utf8(c.Gbk, utf8);
    EXPECT_EQ(utf8, "x" + c.Text.toStdString());
}

// A text that ends inside a two-byte character leaves nothing behind: D0 41 would be one
// character, but "A" alone is read as "A".
TEST(App_Text_Codec_Decoder, Each_Text_Is_Decoded_On_Its_Own)
{
    Gbk_Decoder decoder;
    EXPECT_NE(decoder.Decode("\xD0"), QStringLiteral("A"));
    EXPECT_EQ(decoder.Decode("A"), QStringLiteral("A"));
    EXPECT_EQ(Gbk_To_QString("\xD0" "A").size(), 1); // the pair that must not form
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Text_Codec,
    testing::Values(
        Codec_Case{"new_project", QStringLiteral("新工程"), "\xD0\xC2\xB9\xA4\xB3\xCC"},
        Codec_Case{"new_component", QStringLiteral("新构件"), "\xD0\xC2\xB9\xB9\xBC\xFE"},
        Codec_Case{"pass", QStringLiteral("合格"), "\xBA\xCF\xB8\xF1"},
        Codec_Case{"fail", QStringLiteral("不合格"), "\xB2\xBB\xBA\xCF\xB8\xF1"},
        Codec_Case{"caption", QStringLiteral("TK360-R 非金属板厚度测试仪"),
                   "TK360-R \xB7\xC7\xBD\xF0\xCA\xF4\xB0\xE5\xBA\xF1\xB6\xC8\xB2\xE2\xCA\xD4\xD2\xC7"},
        Codec_Case{"full_width_colon", QStringLiteral("工程名称："), "\xB9\xA4\xB3\xCC\xC3\xFB\xB3\xC6\xA3\xBA"},
        Codec_Case{"ascii_and_chinese", QStringLiteral("厚度值(mm)"), "\xBA\xF1\xB6\xC8\xD6\xB5(mm)"},
        Codec_Case{"gbk_beyond_gb2312", QStringLiteral("數據下載"), "\x94\xB5\x93\xFE\xCF\xC2\xDD\x64"},
        Codec_Case{"empty", QString(), ""}),
    [](const testing::TestParamInfo<Codec_Case> &info) { return std::string(info.param.Label); });

// The program's start-up check: this Qt has ICU, as Debian's does.
TEST(Text_Codec_Availability, Qt_Converts_Code_Page_936)
{
    EXPECT_TRUE(Gbk_Conversion_Available());
    EXPECT_FALSE(Gbk_Conversion_Missing_Text().isEmpty());
}

TEST(Text_Codec_Refusal, Text_The_Code_Page_Cannot_Hold_Gives_Nothing)
{
    const QString texts[] = {QStringLiteral("한국"), QStringLiteral("东墙😀"),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    for (const QString &text : texts) {
        bool ok = true;
        EXPECT_EQ(QString_To_Gbk(text, &ok), "") << text.toStdString();
        EXPECT_FALSE(ok) << text.toStdString();
        EXPECT_FALSE(Gbk_Can_Encode(text)) << text.toStdString();
    }
}

// Bytes that are no character in the code page show as replacement characters, so a damaged
// text never looks whole; also a character's first byte at the very end of the text.
TEST(Text_Codec_Damaged, Bytes_That_Are_No_Character_Show_As_Replacement_Characters)
{
    const QString replacement(QChar::ReplacementCharacter);
    const std::string wood_and = "\xC4\xBE\xBA\xCD"; // 木和
    Gbk_Decoder decoder;
    const struct {
        std::string Gbk;
        QString Text;
    } cases[] = {
        {"\xD5", replacement},
        {"AB\xD5", QStringLiteral("AB") + replacement},
        {wood_and + "\xD5", QStringLiteral("木和") + replacement},
        {wood_and.substr(0, 3), QStringLiteral("木") + replacement},
        {"\xD5 " + wood_and, replacement + QStringLiteral(" 木和")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Gbk_To_QString(c.Gbk), c.Text) << testing::PrintToString(c.Gbk);
        EXPECT_EQ(Gbk_To_QString(c.Gbk.c_str()), c.Text) << testing::PrintToString(c.Gbk);
        EXPECT_EQ(decoder.Decode(c.Gbk), c.Text) << testing::PrintToString(c.Gbk); // kept for many texts
    }
}

TEST(Text_Codec_Refusal, Null_Bytes_Read_As_The_Empty_Text)
{
    EXPECT_EQ(Gbk_To_QString(static_cast<const char *>(nullptr)), QString());
}

} // namespace
