/*
 * Converts between code page 936 bytes and QString; encoding succeeds only if decoding the bytes
 * gives back the same text.
 */
#include "S_text_codec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// ICU knows code page 936 as "GBK"; Qt's converters are cheap to make, so none is cached.
constexpr const char *Codec_Name = "GBK";

}

QString Gbk_To_QString(const std::string &gbk)
{
    QStringDecoder decoder(Codec_Name);
    return decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

QString Gbk_To_QString(const char *gbk)
{
    return Gbk_To_QString(std::string(gbk ? gbk : ""));
}

std::string QString_To_Gbk(const QString &text, bool *ok)
{
    QStringEncoder encoder(Codec_Name);
    const QByteArray bytes = encoder.encode(text);
    // A zero byte would survive the round trip, so it is refused separately.
    const bool good = !encoder.hasError() && !bytes.contains('\0') && Gbk_To_QString(bytes.toStdString()) == text;
    if (ok)
        *ok = good;
    // Empty text also returns an empty string, with ok true, so only ok tells failure apart.
    if (!good)
        return {};
    return bytes.toStdString();
}

bool Gbk_Can_Encode(const QString &text)
{
    bool ok = false;
    QString_To_Gbk(text, &ok);
    return ok;
}
