/*
 * Plans and decodes the configuration reads that follow a reader's version. Page 0 comes first,
 * then pages 1 to 6 unless the reader is in its boot loader. For a big reader with a linked active
 * antenna, PlanAntennaVersion either forwards the antenna's page 0 read through the reader (build
 * above 580) or sends it directly to the reader number plus 128. DecodeAntennaVersion types that
 * reply as a fresh version. The last two functions decide whether page 8 is read and how it is
 * routed.
 */
#include "pages/version_read.h"

#include "platform/codepage.h"
#include "text_helpers.h"

namespace pages
{

CommandBody PageReadCommand(int page)
{
    CommandBody c;
    c.ins = 0x15;
    c.p1 = static_cast<quint8>(page);
    return c;
}

QString VersionReadDebugLine(int page, const QString& readerNumberText)
{
    // page is 0-based and shown 1-based out of 7, so page 3 gives "4/7".
    return QStringLiteral("-Lecture configuration %1/7 lecteur ").arg(page + 1) + readerNumberText;
}

QString UdpVersionReadDebugLine(const QString& readerNumberText)
{
    return QStringLiteral("-Lecture UDP configuration 1 lecteur ") + readerNumberText;
}

QList<int> PagesAfterVersion(const ReaderVersion& version)
{
    if (IsBootLoaderVersion(version.versionText))
        return {};
    return {1, 2, 3, 4, 5, 6};
}

std::optional<quint8> LinkedAntennaNumber(int readerNumber)
{
    if (readerNumber < 1 || readerNumber > 127)
        return std::nullopt;
    // Reader 5 gives antenna 133 and 127 gives 255, the largest value a quint8 holds, which sets
    // the upper bound.
    return static_cast<quint8>(readerNumber + 128);
}

AntennaVersionStep PlanAntennaVersion(const ReaderVersion& reader, int readerNumber)
{
    AntennaVersionStep step;
    if (reader.readerType != ReaderType::BigLinkedAntenna)
        return step;
    step.lines << StatusLine(QStringLiteral(" Antenne Active liée : recherche version...."))
               << DebugLine(QStringLiteral(" Antenne Active liée, version : "));
    if (reader.versionNumber > 580) {
        step.route = AntennaVersionStep::Forward;
        step.command = ForwardToAntenna(PageReadCommand(0));
        return step;
    }
    const auto antenna = LinkedAntennaNumber(readerNumber);
    // Numbers outside 1..127 leave no direct address, so the step carries no command and only a
    // status line.
    if (!antenna) {
        step.route = AntennaVersionStep::Unreachable;
        step.lines << StatusLine(
            QStringLiteral(" Antenne Active liée : lecteur %1 > 127, antenne non adressable")
                .arg(readerNumber));
        return step;
    }
    step.route = AntennaVersionStep::Direct;
    step.antennaNumber = *antenna;
    step.command = PageReadCommand(0);
    step.command.reader = *antenna;
    return step;
}

AntennaVersionReply DecodeAntennaVersion(const QByteArray& data, bool scriptWaiting)
{
    AntennaVersionReply out;
    out.text = platform::fromWin1252(data);
    out.lines << DebugLine(QStringLiteral("- analyse version P0"));
    // A reply of only blanks, NULs or control characters counts as no answer and returns before
    // any typing.
    if (TrimBlanks(out.text).isEmpty()) {
        out.lines << StatusLine(QStringLiteral("   pas de réponse."));
        return out;
    }
    out.lines << StatusLine(QStringLiteral("Info lecteur, version : ") + out.text)
              << DebugLine(QStringLiteral("Version : ") + out.text);
    // Typed on its own, as if nothing had been read before.
    const VersionUpdate typed = SetReaderVersion(ReaderVersion{}, out.text);
    out.antennaVersion = typed.version.antennaVersion;
    out.lines << typed.lines;
    // The firmware warning is held back while a script is waiting.
    if (IsBootLoaderVersion(typed.version.versionText) && !scriptWaiting)
        out.lines << StatusLine(QStringLiteral("!!! Programmation (firmware) nécessaire !!!"));
    return out;
}

bool ReadBluetoothAfterVersion(const ReaderVersion& version, bool cfg3Checked)
{
    const qint32 v = version.versionNumber;
    // A plain big reader needs cfg3 checked and a build above 590; a linked-antenna reader needs a
    // build above 580 and an antenna build above 562, whatever cfg3 is.
    return (cfg3Checked && version.readerType == ReaderType::Big && v > 590) ||
           (version.readerType == ReaderType::BigLinkedAntenna && v > 580 && version.antennaVersion > 562);
}

CommandBody BluetoothLevelReadCommand(const ReaderVersion& version, int readerNumber)
{
    CommandBody read = PageReadCommand(8);
    // Up to reader number 128 the page 8 read is forwarded to the linked antenna; above that it
    // goes to the reader unchanged.
    if (version.readerType == ReaderType::BigLinkedAntenna && readerNumber <= 128)
        return ForwardToAntenna(read);
    return read;
}

} // namespace pages
