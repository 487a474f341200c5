// The code page 936 conversion both ways on any bytes. Read as GBK: bytes that decode without a
// replacement character encode back to the same bytes, so a text read from a project file and
// stored again keeps its bytes. Read as UTF-8: a text the conversion accepts comes back as the
// same text and holds no zero byte; one it refuses gives nothing, never a "?" in its place.

#include "tests/fuzz/Fuzz_support.h"

#include "text/S_text_codec.h"

#include <QChar>
#include <QString>


namespace {

void Require_Gbk_Round_Trip(const std::string &bytes)
{
    const QString text = Gbk_To_QString(bytes);
    fuzz::Require(text == Gbk_To_QString(bytes.c_str()) || bytes.find('\0') != std::string::npos,
                  "a zero-ended text decodes as its bytes do");
    if (text.contains(QChar::ReplacementCharacter) || bytes.find('\0') != std::string::npos)
        return;
    bool ok = false;
    const std::string again = QString_To_Gbk(text, &ok);
    fuzz::Require(ok, "a decoded text encodes again");
    fuzz::Require(again == bytes, "a decoded text encodes back to its bytes");
}

void Require_Text_Round_Trip(const QString &text)
{
    bool ok = false;
    const std::string bytes = QString_To_Gbk(text, &ok);
    fuzz::Require(ok == Gbk_Can_Encode(text), "Gbk_Can_Encode agrees with the conversion");
    if (!ok) {
        fuzz::Require(bytes.empty(), "a text that cannot be encoded gives no bytes");
        return;
    }
    fuzz::Require(bytes.find('\0') == std::string::npos, "an encoded text holds no zero byte");
    fuzz::Require(Gbk_To_QString(bytes) == text, "an encoded text decodes to the same text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    Require_Gbk_Round_Trip(bytes);
    Require_Text_Round_Trip(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return 0;
}
