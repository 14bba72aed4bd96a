#pragma once

// The outcome of a whole discovery, as the alert and status line give it.

#include "readers/lecteur.h"

#include <QList>
#include <QString>
#include <QStringList>

inline constexpr auto kDetectionHeader = "Détection";
inline constexpr auto kSilentReadersStatus =
    "Des lecteurs n'ont pas répondu, utilisés (cfg xport / déja utilisés)";

// The addresses that answered the UDP discovery but have no IP entry in the
// list: each address once, in order of first answer. A module answering on
// two broadcast addresses is one module; several readers behind one module
// are one address.
[[nodiscard]] QStringList UnconfirmedIpAddresses(const QStringList& foundAddresses,
                                                 const QList<TLecteur>& entries);

struct DetectionAlert {
    enum class Kind { NoReader, SilentReaders, Found };
    Kind kind = Kind::NoReader;
    QString text;
    quint32 colour = 0; // 0x00BBGGRR
    int position = 0;   // 0 centre, 1 bottom right
    int seconds = 2;
    QString statusLine; // empty: none written
    bool showProgXport = false;
};

// No entry and eAddrIpLect empty: "aucun lecteur trouvé ."; else when an
// address that answered the UDP discovery was not confirmed by a listing:
// "Des lecteurs n'ont pas répondu" with its status line and the "Xport 57600"
// button shown; else count + " lecteur(s) trouvé(s) .".
[[nodiscard]] DetectionAlert DetectionOutcome(const QList<TLecteur>& entries,
                                              const QStringList& foundAddresses, bool addrIpLectEmpty);

// The IP pass's line per broadcast address: scan "b" : k
[[nodiscard]] QString ScanStatusLine(const QString& broadcast, int added);
