// Outside bytes through the INI reader of the settings store.
#include "controls/ctl_crypt.h"
#include "controls/ini_document.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace
{

QString swapAsciiCase(QString s)
{
    for (QChar& c : s) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const IniDocument doc = IniDocument::parse(bytes);

    // Every listed section and key can be found again, also in other letters,
    // and no name is listed twice.
    QSet<QString> sections;
    for (const QString& s : doc.sections()) {
        if (!doc.sectionExists(s) || !doc.sectionExists(swapAsciiCase(s)))
            std::abort();
        if (sections.contains(s.toCaseFolded()))
            std::abort();
        sections.insert(s.toCaseFolded());
        QSet<QString> keys;
        for (const QString& k : doc.keys(s)) {
            if (k.isEmpty() || !doc.value(s, k).has_value() ||
                !doc.value(swapAsciiCase(s), swapAsciiCase(k)).has_value() || keys.contains(k.toCaseFolded()))
                std::abort();
            keys.insert(k.toCaseFolded());
        }
    }
    (void)doc.readString(QStringLiteral("ZizoV6E"), QStringLiteral("0"), QString());

    // Stored enciphered values are outside bytes too.
    if (const auto plain = ctl::DecodeSixBitText(bytes); plain && plain->size() > bytes.size())
        std::abort();
    if (ctl::DecodeWithKey(ctl::EncodeWithKey(bytes, 53917), 53917) != bytes)
        std::abort();
    return 0;
}
