#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pages
{

// One reader command as the command sender takes it: instruction, the three
// parameters and the data. `reader` is empty when the command goes to the
// number of the reader field, set when it goes elsewhere (renumbering: 0).
struct CommandBody {
    quint8 ins = 0;
    quint8 p1 = 0;
    quint8 p2 = 0;
    quint8 p3 = 0;
    QByteArray data;
    std::optional<quint8> reader;

    // Ins P1 P2 P3 data, as they follow the reader number in the frame.
    [[nodiscard]] QByteArray bytes() const;
    // The data as the data edit shows it (":15:00:00:00"); empty without data.
    [[nodiscard]] QString dataText() const;

    friend bool operator==(const CommandBody&, const CommandBody&) = default;
};

// A command for the active antenna linked to a big reader, carried by 0xA6:
// the inner command's Ins P1 P2 P3 and data become the data, P3 their count.
[[nodiscard]] CommandBody ForwardToAntenna(const CommandBody& inner);

} // namespace pages
