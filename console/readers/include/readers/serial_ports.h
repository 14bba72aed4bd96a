#pragma once

// Serial ports walked by the discovery.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The port number of a name such as "COM3": the whole number after the first
// three characters ("COM123" is 123). No value when that is not a positive
// whole number.
[[nodiscard]] std::optional<int> SerialPortNumber(const QString& name);

// The port names sorted alphabetically, ignoring case (COM10 before COM2).
[[nodiscard]] QStringList ListSerialPorts(const QStringList& names);

// One step of the serial pass: the sorted list is walked from its last name to
// its first, position counting down from count to 1.
struct SerialScanStep {
    int position = 0;
    int count = 0;
    QString name;
    std::optional<int> port; // no value: " # erreur" and the next port

    bool operator==(const SerialScanStep&) const = default;
};
[[nodiscard]] QList<SerialScanStep> SerialScanOrder(const QStringList& sortedNames);
// "Recherche de lecteur COM i/count..."
[[nodiscard]] QString SerialScanSplash(const SerialScanStep& step);
// The pause after AutoAdjustMax when a port stayed silent, so that a silent
// port costs about one second in all.
[[nodiscard]] int SilentPortExtraPauseMs(qint64 autoAdjustMax);
