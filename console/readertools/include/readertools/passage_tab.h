#pragma once

#include "readertools/ble_passage.h"
#include "readertools/tool_controller.h"

#include <QDateTime>

#include <functional>

class QCheckBox;
class QDateEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimeEdit;

namespace readertools
{

// The tab "Passage": passage memory counters (page 7), clearing, the passage
// log, and the reader's clock.
class PassageTab : public ToolController
{
    Q_OBJECT
public:
    struct Controls {
        QPushButton* btnPassMem = nullptr;
        QPushButton* btnPassRaz = nullptr;
        QPushButton* Button14 = nullptr;
        QPushButton* btnPassGet = nullptr;
        QPushButton* btnPassReadRTC = nullptr;
        QPushButton* btnPassWriteRTC = nullptr;
        QDateEdit* edtPassDate = nullptr;
        QTimeEdit* edtPassTime = nullptr;
        QPlainTextEdit* mmoDegrade = nullptr;
        QCheckBox* cbCfg15 = nullptr;               // "Mode dégradé"
        QCheckBox* cbCfg16 = nullptr;               // "avec log"
        QProgressBar* JvSpecialProgress1 = nullptr; // optional
    };
    enum class ClockSource { Pc, Typed, Abort };
    // "Envoyer dateheure pc ? (sinon saisie)" with Yes, No and Abort.
    using ClockQuestion = std::function<ClockSource(const QString& question)>;

    PassageTab(const Controls& controls, pages::CommandSender& sender, platform::Prompter& prompter,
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

    Controls c_;
    std::function<void(const QString&)> memoWriter_;
    ClockQuestion ask_;
    std::function<QDateTime()> now_;
};

} // namespace readertools
