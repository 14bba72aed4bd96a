#pragma once

#include "readertools/ble_passage.h"
#include "readertools/tool_controller.h"

#include <QDateTime>

#include <functional>

namespace Ui
{
class ConfigNetworkPage;
class PassagePage;
class ReadersPanel;
} // namespace Ui

namespace readertools
{

// The tab "Passage": passage memory counters (page 7), clearing, the passage
// log, and the reader's clock.
class PassageTab : public ToolController
{
    Q_OBJECT
public:
    // passage: the tab; configNetwork: cbCfg15 "Mode dégradé" and cbCfg16
    // "avec log"; readers: the progress bar.
    struct Pages {
        Ui::PassagePage& passage;
        Ui::ConfigNetworkPage& configNetwork;
        Ui::ReadersPanel& readers;
    };
    enum class ClockSource { Pc, Typed, Abort };
    // "Envoyer dateheure pc ? (sinon saisie)" with Yes, No and Abort.
    using ClockQuestion = std::function<ClockSource(const QString& question)>;

    PassageTab(const Pages& pages, pages::CommandSender& sender, platform::Prompter& prompter,
               QObject* parent = nullptr);

    // Default: a message box with Oui, Non and Abandon.
    void setClockQuestion(ClockQuestion ask) { ask_ = std::move(ask); }
    // The computer's time (default: now).
    void setNow(std::function<QDateTime()> now) { now_ = std::move(now); }

    // Where the tab's memo lines go (default: straight into mmoDegrade); the window
    // hands them to its memo batch, so that they keep their order with the
    // log and status lines copied there.
    void setMemoWriter(std::function<void(const QString&)> writer) { memoWriter_ = std::move(writer); }

public slots:
    void btnPassMemClick();
    void btnPassRazClick();
    void Button14Click();
    void btnPassGetClick();
    void btnPassReadRTCClick();
    void btnPassWriteRTCClick();

private:
    void memo(const QString& line);
    // Reads page 7; the counters when it was decoded.
    std::optional<pages::PassagePage> readCounters();
    void clear(bool log);

    Pages pages_;
    std::function<void(const QString&)> memoWriter_;
    ClockQuestion ask_;
    std::function<QDateTime()> now_;
};

} // namespace readertools
