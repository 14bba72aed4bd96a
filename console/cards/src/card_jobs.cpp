/*
 * Defines card jobs: each job is a queue of reader-command steps, and a runner drains the queue
 * through next() and onResult(). next() starts the job on its first call, pops the front step,
 * emits that step's log lines and progress tick, and returns its command. When the queue is empty,
 * next() finishes the job. onResult() hands each result to the popped step's callback, which may
 * push further steps, so later commands can depend on earlier answers, or may stop the job, which
 * clears the queue. Most jobs open with a presence check whose callback queues the real work.
 * Results land in public fields or in a CardMemory held by reference.
 */
#include "cards/card_jobs.h"

#include "link/frame_codec.h"
#include "pages/config_writes.h"

namespace cards
{

namespace
{

// These are pauses in milliseconds, used as pauseBefore of steps that follow an earlier read.
constexpr int kReadPauseMs = 500;
constexpr int kLockerPauseMs = 150;
constexpr quint32 kGreen = 0x008000;
constexpr quint32 kErrorColour = 0x8080FF;
constexpr int kCentre = 0;

using pages::DebugLine;
using pages::MainMemoLine;
using pages::StatusLine;

} // namespace

pages::DesktopAlert WriteSucceededAlert()
{
    return {QStringLiteral("Carte de configuration"), QStringLiteral("Ecriture réussie"), kGreen, 3, kCentre};
}

// The title and trailing fields match the success alert; the text appends the coupler status
// description after a line break.
pages::DesktopAlert WriteFailedAlert(quint8 status)
{
    return {QStringLiteral("Carte de configuration"),
            QStringLiteral("Erreur\n\r") + CouplerStatusText(status), kErrorColour, 3, kCentre};
}

std::optional<pages::OperationStep> CardJob::next()
{
    // The first call starts the job, so a fresh job needs no separate start call.
    if (state() == State::Ready)
        start();
    // Any state other than Running yields no step, which is how a stopped or finished job ends the
    // runner's loop.
    if (state() != State::Running)
        return std::nullopt;
    if (queue_.isEmpty()) {
        // Because the job is finished as soon as the queue is empty, callbacks that add work must
        // push it inside onResult, before the next call here.
        finish();
        return std::nullopt;
    }
    // The step is kept in current_ until its result arrives, because onResult needs its callback.
    current_ = queue_.takeFirst();
    for (const auto& line : current_->before)
        say(line);
    if (current_->progress && progress_)
        progress_();
    return current_->step;
}

void CardJob::onResult(const pages::CommandResult& result)
{
    // A result that arrives with no pending step is ignored.
    if (!current_)
        return;
    // The callback is moved out before current_ is reset, so it survives the reset and may push
    // new steps or stop the job while it runs.
    const Then then = std::move(current_->then);
    current_.reset();
    // A job that is no longer Running does not act on late results.
    if (then && state() == State::Running)
        then(result);
}

// Queues the presence command. On failure, the job sets noCard_, logs the onNoCard lines and stops
// with a fixed message; on success, it runs then. The step is returned so that callers can attach
// log lines to it.
CardJob::Step& CardJob::pushPresence(std::function<void()> then, pages::LogLines onNoCard)
{
    return push(pages::CardPresentCommand(), [this, then = std::move(then),
                                              onNoCard = std::move(onNoCard)](const pages::CommandResult& r) {
        if (!r.ok) {
            noCard_ = true;
            for (const auto& line : onNoCard)
                say(line);
            stop(QStringLiteral("Aucune carte présente"));
            return;
        }
        if (then)
            then();
    });
}

// Callers use the returned reference at once to add lines or the progress flag, because a later
// append can move the list's elements.
CardJob::Step& CardJob::push(const pages::CommandBody& command, Then then, int pauseMs)
{
    Step s;
    s.step.command = command;
    s.step.pauseBefore = std::chrono::milliseconds(pauseMs);
    s.then = std::move(then);
    queue_.append(std::move(s));
    return queue_.last();
}

void CardJob::pushBeep(int pauseMs)
{
    if (beep_)
        push(pages::BeepCommand(1), {}, pauseMs);
}

void CardJob::say(const pages::LogLine& line)
{
    // With no sink set, lines are dropped.
    if (sink_)
        sink_(line);
}

void CardJob::stop(const QString& error)
{
    // The queue is cleared first, so none of the remaining steps are sent after the failure.
    queue_.clear();
    fail(error);
}

CardPresentJob::CardPresentJob() : CardJob(false)
{
    // The job consists only of the presence check, with no beep; a missing card makes it fail
    // through stop().
    pushPresence({});
}

ClientReadJob::ClientReadJob(bool beep) : CardJob(beep)
{
    pushPresence([this] {
        // Queues one block read. The address captured in the callback picks which field is
        // decoded, and any address other than Name or FirstName decodes the access page.
        auto read = [this](quint8 address, const QString& line, int pause) -> Step& {
            Step& s = push(
                CardReadCommand(address, kBlockSize),
                [this, address](const pages::CommandResult& r) {
                    if (!r.ok)
                        return; // the field keeps its value
                    // Only a full kBlockSize answer is decoded; a short or long one is logged with
                    // its size, and the field keeps its value.
                    if (r.data.size() != kBlockSize) {
                        say(DebugLine(MalformedReadLine(address, static_cast<int>(r.data.size()))));
                        return;
                    }
                    if (address == addr::Name)
                        name = DecodeNameBlock(r.data);
                    else if (address == addr::FirstName)
                        firstName = DecodeNameBlock(r.data);
                    else
                        access = DecodeAccessPage(r.data);
                },
                pause);
            s.before << DebugLine(line);
            s.progress = true;
            return s;
        };
        read(addr::Name, QStringLiteral("-lecture nom"), 0);
        // The second and third reads and the beep each wait kReadPauseMs before being sent.
        read(addr::FirstName, QStringLiteral("-lecture prenom"), kReadPauseMs);
        read(addr::Access, QStringLiteral("-lecture abont 1"), kReadPauseMs);
        pushBeep(kReadPauseMs);
    });
}

ClientWriteJob::ClientWriteJob(const ClientWrite& plan, bool beep) : CardJob(beep)
{
    // The lines are indexed by command position: 0 points, 1 access, 2 none (empty), 3 name, 4
    // first name. Commands past the fifth get no line.
    static const QStringList kLines = {QStringLiteral("-ecriture points"), QStringLiteral("-ecriture acces"),
                                       QString(), QStringLiteral("-ecriture nom"),
                                       QStringLiteral("-ecriture prénom")};
    pushPresence([this, plan] {
        for (int i = 0; i < plan.commands.size(); ++i) {
            Step& s = push(plan.commands[i], [this](const pages::CommandResult& r) {
                // Any failed write stops the job, so the later writes and the beep are never sent.
                if (!r.ok) {
                    say(DebugLine(QStringLiteral("-erreur survenue")));
                    stop(QStringLiteral("-erreur survenue"));
                }
            });
            if (i < kLines.size() && !kLines[i].isEmpty())
                s.before << DebugLine(kLines[i]);
            s.progress = true;
        }
        pushBeep();
    });
}

PointsCorrectionJob::PointsCorrectionJob(int points) : CardJob(false), points_(points)
{
    // The "non valide" memo line is attached to the presence step, so it is logged when that step
    // is sent, before the card is known to be present.
    pushPresence([this] {
        // Anything above 0xFFFE becomes 0: for example, 70000 and 0xFFFF both write 0. The quint16
        // cast therefore never truncates.
        if (points_ > 0xFFFE)
            points_ = 0;
        Step& s = push(CardWriteCommand(addr::Points, PointsBytes(static_cast<quint16>(points_))),
                       [this](const pages::CommandResult& r) {
                           if (r.ok) {
                               say(MainMemoLine(QStringLiteral("Information 'points' corrigée")));
                               say(DebugLine(QStringLiteral("-ecriture points - chk corrigé")));
                           } else {
                               say(MainMemoLine(QStringLiteral("Information 'points' - erreur écriture")));
                               say(DebugLine(QStringLiteral("-ecriture points - erreur écriture")));
                           }
                       });
        s.before << DebugLine(QStringLiteral("-ecriture points - correction chk"));
    }).before
        << MainMemoLine(QStringLiteral("Information 'points' non valide"));
}

LockerResetJob::LockerResetJob(bool beep) : CardJob(beep)
{
    pushPresence([this] {
        // The write has no callback; only the read-back that follows decides what is shown.
        push(CardWriteCommand(addr::Locker, QByteArray(3, '\0')));
        push(
            CardReadCommand(addr::Locker, 3),
            [this](const pages::CommandResult& r) {
                if (!r.ok)
                    return;
                // An empty result from DecodeLocker is logged as a malformed read of the returned
                // length, and no beep is queued.
                locker = DecodeLocker(r.data);
                if (!locker) {
                    say(DebugLine(MalformedReadLine(addr::Locker, static_cast<int>(r.data.size()))));
                    return;
                }
                const QString line = QStringLiteral(" casier #") + locker->text;
                say(DebugLine(line));
                say(StatusLine(line));
                // The beep is pushed from inside the result callback, so it is sent only after a
                // locker number was decoded.
                pushBeep(kLockerPauseMs);
            },
            kLockerPauseMs);
    });
}

EncodeJob::EncodeJob(bool decode) : CardJob(false)
{
    pushPresence(
        [this, decode] {
            // The decode flag picks DecodeCommand or EncodeCommand.
            push(decode ? DecodeCommand() : EncodeCommand(), [this](const pages::CommandResult& r) {
                const auto status = static_cast<quint8>(r.status);
                // The label and hint are set from the status byte whether or not the command
                // succeeded.
                label = EncodeResultText(r.ok, status);
                hint = CouplerStatusText(status);
            });
        },
        {DebugLine(QStringLiteral("  pas de carte présente")),
         StatusLine(QStringLiteral("  pas carte présente"))});
}

MifareResetJob::MifareResetJob() : CardJob(false)
{
    pushPresence([this] {
        // Blocks 0x10, 0x20 and 0x30 are zeroed, then DecodeCommand is sent. None of these steps
        // has a callback, so a failed write does not stop the rest.
        for (quint8 a : {quint8(0x10), quint8(0x20), quint8(0x30)})
            push(CardWriteCommand(a, QByteArray(kBlockSize, '\0'))).progress = true;
        push(DecodeCommand()).progress = true;
    });
}

WholeCardReadJob::WholeCardReadJob(CardMemory& image, bool beep, bool presenceChecked)
    : CardJob(beep), image_(image)
{
    // presenceChecked lets a caller that has already checked for a card skip the presence step.
    if (presenceChecked)
        pushReads();
    else
        pushPresence([this] { pushReads(); });
}

void WholeCardReadJob::pushReads()
{
    for (int b = 0; b < kBlocks; ++b) {
        // Block b starts at b*kBlockSize, and the read is of exactly one block.
        const int address = b * kBlockSize;
        Step& s = push(CardReadCommand(static_cast<quint8>(address), kBlockSize),
                       [this, address](const pages::CommandResult& r) {
                           // Only a full block is copied into the image. Its address goes into
                           // read_, which unreadBlocks() relies on.
                           if (r.ok && r.data.size() == kBlockSize) {
                               for (int i = 0; i < kBlockSize; ++i)
                                   image_[static_cast<std::size_t>(address) + static_cast<std::size_t>(i)] =
                                       static_cast<quint8>(r.data[i]);
                               read_ << address;
                               return;
                           }
                           // A failed read goes to failedBlocks silently; only a wrong-size answer
                           // is logged.
                           if (r.ok)
                               say(DebugLine(MalformedReadLine(address, static_cast<int>(r.data.size()))));
                           failedBlocks << address;
                       });
        if (b == 0)
            s.before << DebugLine(QStringLiteral("-lecture carte"));
        s.progress = true;
    }
    pushBeep();
}

// This lists every block start missing from read_, which includes blocks never reached. For
// example, a job stopped for lack of a card reports all blocks.
QList<int> WholeCardReadJob::unreadBlocks() const
{
    QList<int> out;
    for (int b = 0; b < kBlocks; ++b)
        if (!read_.contains(b * kBlockSize))
            out << b * kBlockSize;
    return out;
}

namespace
{

// Copies kBlockSize bytes starting at address. The address must leave a full block inside the
// image.
QByteArray block(const CardMemory& image, int address)
{
    QByteArray b;
    for (int i = 0; i < kBlockSize; ++i)
        b.append(static_cast<char>(image[static_cast<std::size_t>(address) + static_cast<std::size_t>(i)]));
    return b;
}

// Returns every block start in order: 0, kBlockSize, 2*kBlockSize, and so on.
QList<int> allBlocks()
{
    QList<int> out;
    for (int b = 0; b < kBlocks; ++b)
        out << b * kBlockSize;
    return out;
}

} // namespace

WholeCardWriteJob::WholeCardWriteJob(const CardMemory& image, bool beep, QList<int> blocks) : CardJob(beep)
{
    // An empty list means the whole card.
    if (blocks.isEmpty())
        blocks = allBlocks();
    // Capturing image by value copies the referenced memory, so later changes to the caller's
    // image do not alter what is written.
    pushPresence([this, image, blocks] {
        bool first = true;
        for (int address : blocks) {
            Step& s = push(CardWriteCommand(static_cast<quint8>(address), block(image, address)),
                           [this, address](const pages::CommandResult& r) {
                               // Failures do not stop the job: every block is attempted, and
                               // lastFailedStatus keeps the status of the most recent failure.
                               if (!r.ok) {
                                   failedBlocks << address;
                                   lastFailedStatus = static_cast<quint8>(r.status);
                               }
                           });
            if (first)
                s.before << DebugLine(QStringLiteral("-ecriture carte"));
            first = false;
            s.progress = true;
        }
        pushBeep();
    });
}

ConfigCardJob::ConfigCardJob(const ConfigCardForm& f, CardMemory& image, const SessionKey& key, Write write,
                             bool beep)
    : CardJob(false), form(f), input_(f), image_(image), key_(key), write_(write), beep_(beep)
{
    // There are three paths. If byte 0 is non-zero and nothing is to be written, the image is
    // built at once and no command is queued. If byte 0 is non-zero with a write, the job checks
    // presence, then builds. Otherwise it checks presence, reads the 8 serial bytes into
    // image_[0..7], then builds.
    if (image_[0] != 0) {
        // The serial is known: no card needed to build the image.
        if (write_ == Write::None) {
            build();
            return;
        }
        pushPresence([this] { build(); });
        return;
    }
    pushPresence([this] {
        Step& s = push(CardReadCommand(0x00, 8), [this](const pages::CommandResult& r) {
            // A failed or short serial read stops the job before any write is queued.
            if (!r.ok || r.data.size() < 8) {
                const QString line = QStringLiteral("*lecture serial impossible, carte non écrite");
                say(DebugLine(line));
                say(StatusLine(line));
                stop(line);
                return;
            }
            for (int i = 0; i < 8; ++i)
                image_[static_cast<std::size_t>(i)] = static_cast<quint8>(r.data[i]);
            say(DebugLine(QStringLiteral(" serial : ") + BytesToColonHex(r.data.left(8))));
            build();
        });
        s.before << DebugLine(QStringLiteral("-lecture serial"));
    });
}

void ConfigCardJob::build()
{
    // The form and teaLog are recomputed from the saved input, the image and the key; the blocks
    // written below are then taken from image_.
    form = FormToConfigCard(input_, image_, key_, &teaLog);
    if (write_ == Write::None)
        return;
    // Block 0x00 holds the card's serial, which a card refuses to have written:
    // it is left out, so that no refusal is shown for a card written well.
    const QList<int> blocks = write_ == Write::WholeCard ? allBlocks().mid(1) : QList<int>{0x30, 0x40};
    for (int i = 0; i < blocks.size(); ++i) {
        const int address = blocks[i];
        // The final write's callback runs verdict() exactly once, after every write has answered,
        // because failures do not stop the job.
        const bool last = i == blocks.size() - 1;
        Step& s = push(CardWriteCommand(static_cast<quint8>(address), block(image_, address)),
                       [this, address, last](const pages::CommandResult& r) {
                           if (!r.ok) {
                               failedBlocks << address;
                               lastFailedStatus_ = static_cast<quint8>(r.status);
                           }
                           if (last)
                               verdict();
                       });
        if (i == 0)
            s.before << DebugLine(QStringLiteral("-ecriture carte"));
        s.progress = true;
    }
}

void ConfigCardJob::verdict()
{
    // The base class is built with beeping off, so this job's own beep_ flag decides whether a
    // beep follows the last write.
    if (beep_)
        push(pages::BeepCommand(1));
    if (failedBlocks.isEmpty()) {
        say(DebugLine(QStringLiteral("-ecriture carte de config ok")));
        setAlert(WriteSucceededAlert());
        return;
    }
    QStringList where;
    // For example, failures at 0x30 and 0x40 produce "erreur bloc $30 $40".
    for (int a : failedBlocks)
        where << QStringLiteral("$") + CellText(static_cast<quint8>(a));
    const QString line =
        QStringLiteral("*ecriture carte de config: erreur bloc ") + where.join(QLatin1Char(' '));
    say(DebugLine(line));
    say(StatusLine(line));
    // The alert reports the status of the last failed block only.
    setAlert(WriteFailedAlert(lastFailedStatus_));
}

AdminCardJob::AdminCardJob(const QString& caption, std::function<std::optional<QString>()> askPin, bool beep)
    : CardJob(beep)
{
    pushPresence([this, caption, askPin = std::move(askPin)] {
        // The PIN is asked for only after the card is found. A missing function or a cancelled
        // prompt sets cancelled and stops with an empty message, writing nothing.
        const std::optional<QString> pin = askPin ? askPin() : std::nullopt;
        if (!pin) {
            cancelled = true;
            stop(QString());
            return;
        }
        Step& s = push(CardWriteCommand(addr::Index, AdminCardBytes(*pin, caption)),
                       [this](const pages::CommandResult& r) {
                           // On success, the beep is queued from the callback, so it sounds only
                           // after a successful write.
                           if (r.ok) {
                               setAlert(WriteSucceededAlert());
                               pushBeep();
                           } else {
                               setAlert(WriteFailedAlert(static_cast<quint8>(r.status)));
                           }
                       });
        s.before << DebugLine(AdminCardLogLine(caption));
    });
}

} // namespace cards
