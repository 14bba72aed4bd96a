/*
 * Turns the version text a reader reports into its shown text, build number and reader type,
 * together with the debug lines that go with them. SetReaderVersion starts from the previous
 * version, so the reader type survives a boot-loader or empty answer. VersionDigits joins every
 * digit of the text into the build number. kTypeRules picks the type from the lowercased text by
 * the first word that matches.
 */
#include "pages/reader_version.h"

#include "text_helpers.h"

#include <limits>

namespace pages
{

namespace
{

// Pairs a lowercase word searched in the version text with the debug line to write and the type to
// set when it matches.
struct TypeRule {
    const char* word;
    const char* debug;
    ReaderType type;
};

// Tested in this order; the first word found decides.
constexpr TypeRule kTypeRules[] = {
    {"boot", "Type: inconnu", ReaderType::BootOrUnknown},
    {"reader v", "Type: gros", ReaderType::Big},
    {"reader a", "Type: gros/aa", ReaderType::BigLinkedAntenna},
    {"reader n", "Type: mini", ReaderType::Mini},
    {"mini n", "Type: mini", ReaderType::Mini},
    {"mini a", "Type: antenne active", ReaderType::ActiveAntenna},
    {"mini m", "Type: mini ftdi", ReaderType::Mini},
    {"auto", "Type: mini autonome", ReaderType::AutonomousMini},
};

} // namespace

qint32 VersionDigits(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qint64 n = 0;
    bool any = false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        any = true;
        n = n * 10 + (c.unicode() - '0');
        if (n > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    // Digits count wherever they stand, so "v5.72b" gives 572; a text with no digit gives 500, an
    // empty one 0, and a value past qint32's range is clamped to its maximum.
    return any ? static_cast<qint32>(n) : 500;
}

bool IsBootLoaderVersion(const QString& versionText)
{
    return versionText.contains(QLatin1String("boot"), Qt::CaseInsensitive);
}

VersionUpdate SetReaderVersion(const ReaderVersion& previous, const QString& text)
{
    VersionUpdate out;
    ReaderVersion& v = out.version;
    v = previous;
    const QString t = TrimBlanks(text);
    v.antennaVersion = 0;

    // The test is on the previous text: after a boot-loader version, the next answer is bracketed
    // and keeps the previous type without any type matching.
    if (IsBootLoaderVersion(previous.versionText)) {
        v.versionText = QLatin1Char('[') + t + QLatin1Char(']');
        v.versionNumber = VersionDigits(t);
    } else if (t.isEmpty()) {
        v.versionText = QStringLiteral("(inconnu)");
        v.versionNumber = 0;
    } else {
        v.versionText = t;
        v.versionNumber = VersionDigits(t);
        const QString lower = t.toLower();
        const TypeRule* match = nullptr;
        // Since "boot" is tried first, a text containing both "boot" and "reader v" is typed
        // BootOrUnknown.
        for (const auto& rule : kTypeRules) {
            if (lower.contains(QLatin1String(rule.word))) {
                match = &rule;
                break;
            }
        }
        if (match) {
            out.lines << DebugLine(QString::fromUtf8(match->debug));
            v.readerType = match->type;
        } else {
            out.lines << DebugLine(QStringLiteral("Type: inconnu"));
            v.versionText += QStringLiteral(" (non identifié)");
        }
    }
    // antennaVersion was zeroed above, so only an active-antenna type keeps a build here,
    // including a type carried over in the boot or empty branches.
    if (v.readerType == ReaderType::ActiveAntenna)
        v.antennaVersion = v.versionNumber;
    out.lines << DebugLine(QStringLiteral("-Build:") + QString::number(v.versionNumber) +
                           QStringLiteral(" - ") + v.versionText);
    return out;
}

} // namespace pages
