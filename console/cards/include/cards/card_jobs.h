#pragma once

// The card operations that send several commands, as jobs for the command
// runner. Each begins with the card-presence command and stops when no card
// answers it; each says its steps through the line sink as it sends them.

#include "cards/card_memory.h"
#include "cards/client_card.h"
#include "cards/config_card.h"

#include "pages/info_pages.h"
#include "pages/log_lines.h"
#include "pages/operation.h"

#include <QList>

#include <functional>
#include <optional>

namespace cards
{

class CardJob : public pages::Operation
{
public:
    using Sink = std::function<void(const pages::LogLine&)>;

    void setSink(Sink sink) { sink_ = std::move(sink); }
    // Called once per step of the progress bar.
    void setProgress(std::function<void()> step) { progress_ = std::move(step); }

    std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;

    // The presence command failed: nothing else was sent.
    [[nodiscard]] bool noCard() const { return noCard_; }
    [[nodiscard]] const std::optional<pages::DesktopAlert>& alert() const { return alert_; }

protected:
    using Then = std::function<void(const pages::CommandResult&)>;
    struct Step {
        pages::OperationStep step;
        pages::LogLines before; // said as the step is sent
        Then then;
        bool progress = false; // steps the progress bar once sent
    };

    explicit CardJob(bool beep) : beep_(beep) {}

    // The presence check, then what `then` pushes when a card answered.
    Step& pushPresence(std::function<void()> then, pages::LogLines onNoCard = {});
    Step& push(const pages::CommandBody& command, Then then = {}, int pauseMs = 0);
    // The closing beep (37 00 01 00) when the option "Bip" is ticked.
    void pushBeep(int pauseMs = 0);
    void say(const pages::LogLine& line);
    void stop(const QString& error);
    void setAlert(const pages::DesktopAlert& alert) { alert_ = alert; }

private:
    QList<Step> queue_;
    std::optional<Step> current_;
    Sink sink_;
    std::function<void()> progress_;
    bool beep_ = false;
    bool noCard_ = false;
    std::optional<pages::DesktopAlert> alert_;
};

// CheckCardPresent as a job of its own ("Carte?").
class CardPresentJob final : public CardJob
{
public:
    CardPresentJob();
};

// "Lecture carte": name, first name, access page.
class ClientReadJob final : public CardJob
{
public:
    explicit ClientReadJob(bool beep);

    std::optional<QString> name;
    std::optional<QString> firstName;
    std::optional<AccessPage> access;
};

// "Ecriture carte": the five writes of a ClientWrite, stopping at the first failure.
class ClientWriteJob final : public CardJob
{
public:
    ClientWriteJob(const ClientWrite& plan, bool beep);
};

// TimerRWPts: rewrites the points and their check.
class PointsCorrectionJob final : public CardJob
{
public:
    explicit PointsCorrectionJob(int points);
    [[nodiscard]] int points() const { return points_; } // ePoints after the job

private:
    int points_;
};

// "RAZ Casier": 00 00 00 at 0xC0, then the locker read back.
class LockerResetJob final : public CardJob
{
public:
    explicit LockerResetJob(bool beep);
    std::optional<Locker> locker;
};

// "Encoder carte" (0x20) and "Désencoder" (0x21).
class EncodeJob final : public CardJob
{
public:
    explicit EncodeJob(bool decode);
    QString label; // Label31
    QString hint;
};

// "Raz": blocks 0x10-0x3F zeroed, then de-encoded; results not examined.
class MifareResetJob final : public CardJob
{
public:
    MifareResetJob();
};

// "Lire carte": the 16 blocks into the image; a failed or malformed block
// leaves its bytes. presenceChecked: the card was found just before, the job
// does not ask again.
class WholeCardReadJob final : public CardJob
{
public:
    WholeCardReadJob(CardMemory& image, bool beep, bool presenceChecked = false);
    QList<int> failedBlocks; // addresses
    // The blocks whose bytes did not reach the image (failed, or never read).
    [[nodiscard]] QList<int> unreadBlocks() const;

private:
    void pushReads();

    CardMemory& image_;
    QList<int> read_;
};

// "Ecrire carte": the 16 blocks of an image; a failed block does not stop the write.
class WholeCardWriteJob final : public CardJob
{
public:
    WholeCardWriteJob(const CardMemory& image, bool beep, QList<int> blocks = {});
    QList<int> failedBlocks;
    quint8 lastFailedStatus = 0;
};

// The configuration card: the serial read when the image has none, the form
// put into the image, then, by `write`, nothing ("fill array /c", "maj
// grille"), the whole card ("Créer carte") or blocks 0x30 and 0x40 ("ecrire carte").
class ConfigCardJob final : public CardJob
{
public:
    enum class Write { None, WholeCard, ConfigBlocks };
    ConfigCardJob(const ConfigCardForm& form, CardMemory& image, const SessionKey& key, Write write,
                  bool beep);

    ConfigCardForm form; // as written (reader number 0 -> 65535)
    QStringList teaLog;  // mTEALog
    QList<int> failedBlocks;

private:
    void build();
    void verdict();
    ConfigCardForm input_;
    CardMemory& image_;
    SessionKey key_;
    Write write_;
    bool beep_;
    quint8 lastFailedStatus_ = 0;
};

// "Douches", "Placard", "Armoire": the code asked once a card answered.
class AdminCardJob final : public CardJob
{
public:
    // askPin: the code, or none when the operator cancelled.
    AdminCardJob(const QString& caption, std::function<std::optional<QString>()> askPin, bool beep);
    bool cancelled = false;
};

// Alerts of the configuration and administrator card writes.
[[nodiscard]] pages::DesktopAlert WriteSucceededAlert();
[[nodiscard]] pages::DesktopAlert WriteFailedAlert(quint8 status);

} // namespace cards
