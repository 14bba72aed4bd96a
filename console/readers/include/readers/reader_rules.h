#pragma once

// Rules of the reader selection, the link opening, the connection indicators
// and the reader buttons, apart from the window that applies them.

#include "readers/lecteur.h"

#include <QString>

#include <optional>

inline constexpr auto kCompatibilityWarning = "!!!! ATTENTION Compatibilité : renuméroter le lecteur en 1";
inline constexpr auto kRenumberAdvice = "- il est conseillé de renuméroter le lecteur -";
inline constexpr auto kDefaultReaderAddress = "192.168.111.111";

// What OpenReaderLink says once a link is open.
struct LinkOpenedAdvice {
    bool compatibilityWarning = false; // status line and debug log
    bool renumberAdvice = false;       // status line, after the warning
};
// Nothing while the version text names the boot loader (any case) or an
// update script runs. Otherwise: with a USB reader present and eNumLect
// neither 1 nor 129 the warning; with eNumLect above 10 and not 129 the advice.
[[nodiscard]] LinkOpenedAdvice AdviceAfterLinkOpened(const QString& versionText, bool scriptRunning,
                                                     bool usbPresent, int numLect);

// OpenReaderLink leaves an IP link alone when open is asked, the socket is
// connected and its remote address is the entry's.
[[nodiscard]] bool IpLinkAlreadyOpen(bool open, bool connected, const QString& remoteAddress,
                                     const QString& entryIp);
// ... and a serial link when the port is already in the asked state on the
// entry's port number.
[[nodiscard]] bool SerialLinkAlreadyInState(bool open, bool portOpen, int portNumber, TReaderLink entryLink);

// UpdateControlStates: the reader buttons are enabled (and "Spécial" shown)
// when eNumLect is within 1..255 or the selected entry is an IP reader;
// "Numéroter" also needs a version text without "boot" (any case).
struct ReaderButtons {
    bool readerButtons = false;
    bool numberButton = false;
};
[[nodiscard]] ReaderButtons ReaderButtonStates(int numLect, const TLecteur* selected,
                                               const QString& versionText);

// The connection indicators ask for a reader number of at least 1.
[[nodiscard]] int IndicatorReaderNumber(int numLect);
// "Lect. IP": the address proposed is the selected entry's, else eAddrIpLect.
[[nodiscard]] QString IpIndicatorProposal(const TLecteur* selected, const QString& addrIpLect);
// "Lect. COM": the answer as a port number; the current number when the answer
// is not a positive whole number (0 would name the USB link).
[[nodiscard]] int ComIndicatorPort(const QString& answer, int currentPort);

// A connection indicator lists a reader only after the reader replied to one
// of the indicator's own commands (synchronisation or listing). An outcome
// flag left set by an earlier command, or by a command run inside one of the
// indicator's waits, does not count.
class IndicatorReplyGate
{
public:
    // The outcome of a command the indicator sent itself (ReplyOk read right
    // after that command returned).
    void ownCommandDone(bool replyOk) { replied_ = replied_ || replyOk; }
    // True once an own command was answered: "Lect. IP" then skips its
    // listing, and either indicator adds its entry.
    [[nodiscard]] bool replied() const { return replied_; }

private:
    bool replied_ = false;
};
