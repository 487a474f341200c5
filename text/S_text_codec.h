#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <string>

// The one place where texts cross between code page 936 (GBK, the project file and the
// instrument) and Qt's UTF-16 strings (the windows, the charts, the reports).
QString Gbk_To_QString(const std::string &gbk);
QString Gbk_To_QString(const char *gbk);

// Characters code page 936 cannot hold make the conversion fail: ok is set to false
// and the result is empty, so nothing is ever silently turned into "?".
std::string QString_To_Gbk(const QString &text, bool *ok = nullptr);

// True when every character of text can be stored in code page 936.
bool Gbk_Can_Encode(const QString &text);

// One converter kept for many texts in a row, as an export decodes every component's name:
// making an ICU converter costs far more than converting a short text with it.
class Gbk_Decoder {
public:
    Gbk_Decoder();
    QString Decode(const std::string &gbk);
    // The text in UTF-8, appended to out.
    void Append_Utf8(const std::string &gbk, std::string &out);

private:
    QStringDecoder Decoder;
};

// Qt converts code page 936 only when it was built with ICU; without it every name would come
// out empty. The program checks this before it starts.
bool Gbk_Conversion_Available();
// What the program says when the conversion is missing.
QString Gbk_Conversion_Missing_Text();
