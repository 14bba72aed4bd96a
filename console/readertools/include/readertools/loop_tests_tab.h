#pragma once

#include "readertools/loop_tests.h"
#include "readertools/tool_controller.h"

#include "actions/console_actions.h"

#include <functional>

namespace Ui
{
class OptionsPage;
class TestsPage;
class UdpClientPage;
} // namespace Ui

namespace readertools
{

// The tab "Tests": command loops ("Tests", "Fast"), the echo test and the
// UDP scan test, with the common "Stop", "Arret si erreur" and "Son de fin".
class LoopTestsTab : public ToolController
{
    Q_OBJECT
public:
    // tests: the page's loops, echo and UDP scan; options: cbVersionAuto;
    // udpClient: eMac, the echo's module.
    struct Pages {
        Ui::TestsPage& tests;
        Ui::OptionsPage& options;
        Ui::UdpClientPage& udpClient;
    };

    // udpSender: the UDP tunnel to the module of eMac (null: no tunnel).
    LoopTestsTab(const Pages& pages, pages::CommandSender& sender, pages::CommandSender* udpSender,
                 platform::Prompter& prompter, QObject* parent = nullptr);

    // The end beep (default: the system beep).
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }
    void setSeed(quint32 seed) { seed_ = seed; }
    // The outcome flag of the last command (ReplyOk), which the UDP scan test
    // stops on (default: no failure).
    void setLastOutcome(std::function<bool()> replyOk) { replyOk_ = std::move(replyOk); }

public slots:
    void btnTestsBclClick();
    void btnFastTestsBclClick();
    void btstEchoClick();
    void btstUDPClick();
    void Button1Click();
    // Whether the current reader has a link open (TCP, serial or USB);
    // without one the echo goes through the UDP tunnel.
    void setReaderLinkOpen(bool open) { linkOpen_ = open; }

signals:
    // ListingCheck before each loop command: set (a listing reply only
    // confirms the reader), cleared for "Listage" (its reply adds a reader).
    void listingCheckChanged(bool check);
    // A command loop starts: no read/write test step is left (TestsRemaining -1).
    void testsRemainingCleared();

private:
    void runLoop(bool fast);
    void endSound(int initialCount);
    [[nodiscard]] QRandomGenerator rng();

    Pages pages_;
    pages::CommandSender* udpSender_;
    std::function<void()> beep_;
    std::function<bool()> replyOk_;
    pages::Operation* job_ = nullptr;
    bool stopFlag_ = false;
    bool linkOpen_ = true;
    std::optional<quint32> seed_;
};

// A MAC address typed as six hex pairs (":00:20:4A:12:34:56" or "00-20-...").
[[nodiscard]] bool MacTextValid(const QString& text);

} // namespace readertools
