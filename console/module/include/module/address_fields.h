#pragma once

// Dotted IPv4 texts of the module set-up and the IP configuration: strict
// parsing with a message for the operator, the colon hex form, and what the
// new-address field shows.

#include <QString>

#include <array>
#include <optional>

namespace module
{

using Octets = std::array<quint8, 4>;

struct ParsedAddress {
    std::optional<Octets> octets; // none when the text is refused
    QString error;                // why it was refused ("" when accepted)
};

// Four decimal octets of 1 to 3 digits, each 0..255, separated by three dots;
// blanks around the text are allowed. Anything else is refused with a French
// message naming the bad part: an octet is never wrapped or taken as 255.
[[nodiscard]] ParsedAddress ParseDottedAddress(const QString& text);

// The octets of an address as the set-up and the configuration fields read
// them: four parts between three dots, a part that is not a number taken as
// 255; none for a number past 255 (never wrapped) or another count of parts.
[[nodiscard]] std::optional<Octets> IPOctets(const QString& text);

[[nodiscard]] QString OctetsText(const Octets& octets);

// ":C0:A8:00:09" for 192.168.0.9 (octets as IPOctets reads them); empty when
// the text is not an address or its first octet is 0.
[[nodiscard]] QString IPToHexText(const QString& text);

// The gateway's hex field: as IPToHexText, but 0.0.0.0 (no gateway) gives
// ":00:00:00:00" so that the configuration can be formed without one.
[[nodiscard]] QString GatewayToHexText(const QString& text);

// Netmask class of the combo (0 A, 1 B, 2 C) -> host bits of the module's
// netmask prompt: 24, 16, 8. Any other index keeps C.
[[nodiscard]] int HostBitsForClass(int classIndex);

// What the new-address field gives the rest of the group.
struct NewAddressView {
    enum class Colour { Default, Blue, Red, Orange };
    bool dotted = false; // the text has the shape of an address
    bool valid = false;  // and every octet was accepted
    bool fixed = false;  // "Fixe" is chosen: a valid address other than 0.0.0.0 (automatic)
    Octets octets{0, 0, 0, 0};
    bool configureNetwork = false; // "Cfg Réseau" checked
    bool showLabels = false;
    Colour firstColour = Colour::Default;
    Colour lastColour = Colour::Default;
    QString error; // a refused octet, for the status line
};

// Longer than 6 characters with exactly three dots: an address; its octets
// as IPOctets reads them, and 0.0.0.0 stays automatic (a number past 255
// leaves "Cfg Réseau" off and says why). The first label is blue unless the octet is 0 (red); the last is
// blue unless it is 0 or 255 (orange).
[[nodiscard]] NewAddressView AnalyseNewAddress(const QString& text);

inline constexpr auto kAutoAddress = "0.0.0.0";

} // namespace module
