/*
 * Drives the loop, echo and UDP scan tests from the tests page. Each run builds a job from the
 * page's controls, disables the tests panel for the run, and hands the job to a command sender,
 * which runs it to completion. job_ points at the running job only during that call, so the stop
 * button can cancel it. Listeners set on the jobs write counters and frame text back into the
 * page's labels, and a run whose count is large enough can close with two beeps.
 */
#include "readertools/loop_tests_tab.h"

#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include "ui_options_page.h"
#include "ui_tests_page.h"
#include "ui_udp_client_page.h"

#include <QApplication>
#include <QRegularExpression>

namespace readertools
{

namespace
{

constexpr int kEndBeepPauseMs = 100;
constexpr int kScanPollMs = 50;

void Count(QLabel* label)
{
    // Increments a label that holds a number; text that is not a number counts as 0, so it becomes
    // 1.
    label->setText(QString::number(label->text().toInt() + 1));
}

} // namespace

bool MacTextValid(const QString& text)
{
    // Accepts six hex pairs separated by ':' or '-', with an optional leading separator;
    // separators may be mixed, and surrounding spaces are ignored.
    static const QRegularExpression mac(QStringLiteral("^[:-]?([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}$"));
    return mac.match(text.trimmed()).hasMatch();
}

// The end sound defaults to the system beep, and the echo length box turns red for odd lengths.
LoopTestsTab::LoopTestsTab(const Pages& pages, pages::CommandSender& sender, pages::CommandSender* udpSender,
                           platform::Prompter& prompter, QObject* parent)
    : ToolController(sender, prompter, parent), pages_(pages), udpSender_(udpSender),
      beep_([] { QApplication::beep(); })
{
    pages_.tests.spnEchoLen->setRange(1, 255);
    connectCommand(pages_.tests.btnTestsBcl, "tests en boucle", &LoopTestsTab::btnTestsBclClick);
    connectCommand(pages_.tests.btnFastTestsBcl, "tests rapides", &LoopTestsTab::btnFastTestsBclClick);
    connectCommand(pages_.tests.btstEcho, "écho", &LoopTestsTab::btstEchoClick);
    connect(pages_.tests.btstUDP, &QPushButton::clicked, this, &LoopTestsTab::btstUDPClick);
    connect(pages_.tests.Button1, &QPushButton::clicked, this, &LoopTestsTab::Button1Click);
    connect(pages_.tests.spnEchoLen, &QSpinBox::valueChanged, this, [this](int length) {
        pages_.tests.spnEchoLen->setStyleSheet(EchoLengthWarning(length) ? QStringLiteral("color: red")
                                                                         : QString());
    });
}

QRandomGenerator LoopTestsTab::rng()
{
    // A set seed_ makes every run repeat the same random sequence; otherwise each run draws a
    // fresh seed.
    return seed_ ? QRandomGenerator(*seed_) : QRandomGenerator(QRandomGenerator::global()->generate());
}

void LoopTestsTab::Button1Click()
{
    // The flag stops the UDP scan loop, and cancel stops a loop or echo run in progress.
    stopFlag_ = true;
    if (job_)
        job_->cancel();
}

void LoopTestsTab::endSound(int initialCount)
{
    // The initial count, not the remaining one, decides whether the end sound plays.
    if (!EndSoundWanted(pages_.tests.cbEndSound->isChecked(), initialCount))
        return;
    beep_();
    pause(kEndBeepPauseMs);
    beep_();
}

void LoopTestsTab::runLoop(bool fast)
{
    stopFlag_ = false;
    CommandLoop::Settings s;
    // The combo index is clamped to the six LoopCommand values.
    s.command = static_cast<LoopCommand>(qBound(0, pages_.tests.cbTestsBclCde->currentIndex(), 5));
    s.count = pages_.tests.spnTestsBcl->value();
    s.delay = std::chrono::milliseconds(pages_.tests.spnTestsBclDelay->value());
    s.stopOnFail = pages_.tests.cbStopFailEcho->isChecked();
    s.fast = fast;
    CommandLoop job(s, rng(),
                    [this, fast, listing = s.command == LoopCommand::Listage](const LoopFrame& frame) {
                        // Emitted on every frame: false while the listing command loops, true
                        // otherwise.
                        emit listingCheckChanged(!listing);
                        pages_.tests.lTestsCommande->setText(frame.text);
                        if (!frame.dataText.isEmpty())
                            pages_.tests.lTestsDatas->setText(frame.dataText);
                        // Only the normal loop repaints at once; the fast loop leaves painting to
                        // the event loop.
                        if (!fast)
                            pages_.tests.lTestsCommande->repaint();
                    });
    // Fast runs get no count listener because CommandLoop keeps no counters then; their labels
    // show "-".
    if (!fast)
        job.setCountListener([this](const LoopCounters& counters) {
            pages_.tests.Label40->setText(QString::number(counters.ok));
            pages_.tests.Label41->setText(QString::number(counters.failed));
        });
    // The tag keeps the run's initial count on the end-sound check box.
    pages_.tests.cbEndSound->setProperty("tag", job.initialCount());
    pages_.options.cbVersionAuto->setChecked(false);
    emit testsRemainingCleared();
    const QString start = fast ? QStringLiteral("-") : QStringLiteral("0");
    pages_.tests.Label40->setText(start);
    pages_.tests.Label41->setText(start);
    {
        // The panel stays disabled until this block ends, after the final counters are written.
        DisabledWhile busy(pages_.tests.pTests);
        job_ = &job;
        sender_.run(job);
        // Cleared before the panel is re-enabled, so a later stop does not reach a finished job.
        job_ = nullptr;
        if (!fast) {
            pages_.tests.Label40->setText(QString::number(job.counters().ok));
            pages_.tests.Label41->setText(QString::number(job.counters().failed));
        }
    }
    endSound(job.initialCount());
}

void LoopTestsTab::btnTestsBclClick()
{
    runLoop(false);
}

void LoopTestsTab::btnFastTestsBclClick()
{
    runLoop(true);
}

void LoopTestsTab::btstEchoClick()
{
    stopFlag_ = false;
    // With the serial link closed, the echo can only go over UDP.
    if (!linkOpen_)
        pages_.tests.cbEchoUDP->setChecked(true);
    const bool udp = pages_.tests.cbEchoUDP->isChecked();
    // UDP needs both a UDP sender and a well-formed MAC on the UDP client page.
    if (udp && (!udpSender_ || !MacTextValid(pages_.udpClient.eMac->text()))) {
        prompter_.message(QStringLiteral("Erreur"), QStringLiteral("adresse MAC non définie"),
                          platform::Prompter::Icon::Error);
        return;
    }
    pages_.tests.lEchoOk->setText(QStringLiteral("0"));
    pages_.tests.lEchoErr->setText(QStringLiteral("0"));
    EchoTest job({pages_.tests.spnEchoCnt->value(), pages_.tests.spnEchoLen->value(),
                  std::chrono::milliseconds(pages_.tests.spnEchoDelay->value()),
                  pages_.tests.cbStopFailEcho->isChecked()},
                 rng(), [this](const pages::LogLine& line, const LoopCounters& counters) {
                     emit debugLine(line.text);
                     pages_.tests.lEchoOk->setText(QString::number(counters.ok));
                     pages_.tests.lEchoErr->setText(QString::number(counters.failed));
                 });
    // Reports when the requested length was cut down to the maximum.
    if (job.lengthCapped())
        emit statusLine(QStringLiteral("Longueur ramenée à %1 octets").arg(kMaxEchoLength));
    pages_.tests.cbEndSound->setProperty("tag", job.initialCount());
    {
        DisabledWhile busy(pages_.tests.pTests);
        job_ = &job;
        (udp ? *udpSender_ : sender_).run(job);
        job_ = nullptr;
    }
    endSound(job.initialCount());
}

void LoopTestsTab::btstUDPClick()
{
    stopFlag_ = false;
    pages_.tests.Label32->setText(QStringLiteral("0"));
    pages_.tests.Label33->setText(QStringLiteral("0"));
    DisabledWhile busy(pages_.tests.pTests);
    // A minimum of 0 lets the countdown below reach zero.
    pages_.tests.spnUDP->setMinimum(0);
    for (int left = pages_.tests.spnUDP->value(); left >= 1; --left) {
        const actions::IpScan scan =
            actions_ ? actions_->scanIp() : actions::IpScan{0, pages_.udpClient.eMac->text()};
        // Counts a success when at least the wanted number of MACs was listed.
        const bool enough = scan.macsListed >= pages_.tests.JvSpinEdit4->value();
        Count(enough ? pages_.tests.Label32 : pages_.tests.Label33);
        pages_.tests.Label34->setText(scan.mac);
        pages_.tests.spnUDP->setValue(left - 1);
        // A reply check, when one is set, stops the loop on failure if stop-on-fail is ticked; the
        // stop button's flag stops it too.
        const bool failed = replyOk_ && !replyOk_();
        if ((failed && pages_.tests.cbStopFailEcho->isChecked()) || stopFlag_)
            break;
        // Waits between scans before the next countdown step.
        pause(kScanPollMs);
    }
}

} // namespace readertools
