/*
 * Decides what detection reports by comparing the addresses that answered discovery with the IP
 * readers actually added, then picks the alert (none found, some silent, or a count) with its
 * text, colour and position.
 */
#include "readers/detection.h"

#include <QSet>

QStringList UnconfirmedIpAddresses(const QStringList& foundAddresses, const QList<TLecteur>& entries)
{
    QSet<QString> confirmed;
    for (const auto& e : entries) {
        if (e.Link == kLinkIp)
            confirmed.insert(e.Ip);
    }
    QStringList missing;
    for (const auto& a : foundAddresses) {
        // An address is listed once even when discovery found it several times, in order of first
        // appearance.
        if (!confirmed.contains(a) && !missing.contains(a))
            missing << a;
    }
    return missing;
}

DetectionAlert DetectionOutcome(const QList<TLecteur>& entries, const QStringList& foundAddresses,
                                bool addrIpLectEmpty)
{
    DetectionAlert a;
    // "No reader" needs both an empty list and no known reader address. An empty list with a known
    // address falls through, giving the silent alert when found addresses remain, or "0
    // lecteur(s)".
    if (entries.isEmpty() && addrIpLectEmpty) {
        a.kind = DetectionAlert::Kind::NoReader;
        a.text = QStringLiteral("aucun lecteur trouvé .");
        a.colour = 0x8080FF;
        a.position = 0;
        return a;
    }
    if (!UnconfirmedIpAddresses(foundAddresses, entries).isEmpty()) {
        a.kind = DetectionAlert::Kind::SilentReaders;
        a.text = QStringLiteral("Des lecteurs n'ont pas répondu");
        a.colour = 0x4080FF;
        a.position = 1;
        a.statusLine = QString::fromUtf8(kSilentReadersStatus);
        a.showProgXport = true;
        return a;
    }
    a.kind = DetectionAlert::Kind::Found;
    a.text = QString::number(entries.size()) + QStringLiteral(" lecteur(s) trouvé(s) .");
    a.colour = 0x008000;
    a.position = 1;
    return a;
}

QString ScanStatusLine(const QString& broadcast, int added)
{
    return QStringLiteral("scan \"") + broadcast + QStringLiteral("\" : ") + QString::number(added);
}
