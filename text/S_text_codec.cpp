#include "text/S_text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// ICU knows code page 936 as "GBK".
constexpr const char *Codec_Name = "GBK";

bool Is_Ascii(const std::string &bytes)
{
    for (const char byte : bytes)
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    return true;
}

} // namespace

QString Gbk_To_QString(const std::string &gbk)
{
    return Gbk_Decoder().Decode(gbk);
}

QString Gbk_To_QString(const char *gbk)
{
    return Gbk_To_QString(std::string(gbk ? gbk : ""));
}

std::string QString_To_Gbk(const QString &text, bool *ok)
{
    QStringEncoder encoder(Codec_Name);
    const QByteArray bytes = encoder.encode(text);
    const bool good = !encoder.hasError() && !bytes.contains('\0') && Gbk_To_QString(bytes.toStdString()) == text;
    if (ok)
        *ok = good;
    if (!good)
        return {};
    return bytes.toStdString();
}

bool Gbk_Conversion_Available()
{
    return QStringDecoder(Codec_Name).isValid() && QStringEncoder(Codec_Name).isValid();
}

QString Gbk_Conversion_Missing_Text()
{
    return QStringLiteral("本程序所用的 Qt 不能转换 GBK（代码页 936）编码（Qt 未启用 ICU），"
                          "无法读写构件名称和工程信息。");
}

bool Gbk_Can_Encode(const QString &text)
{
    bool ok = false;
    QString_To_Gbk(text, &ok);
    return ok;
}

Gbk_Decoder::Gbk_Decoder() : Decoder(Codec_Name, QStringConverter::Flag::Stateless) {}

QString Gbk_Decoder::Decode(const std::string &gbk)
{
    Decoder.resetState(); // a text cut inside a character leaves nothing behind for the next
    QString text = Decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
    if (!Decoder.hasError())
        return text;
    // A first byte of a character at the very end is dropped without a replacement character,
    // which would hide that the text is damaged. A line feed, never part of a character, ends it.
    Decoder.resetState();
    text = Decoder.decode(QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())) + '\n');
    text.chop(1);
    return text;
}

void Gbk_Decoder::Append_Utf8(const std::string &gbk, std::string &out)
{
    if (Is_Ascii(gbk)) { // code page 936 keeps ASCII as it is
        out += gbk;
        return;
    }
    const QByteArray utf8 = Decode(gbk).toUtf8();
    out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}
