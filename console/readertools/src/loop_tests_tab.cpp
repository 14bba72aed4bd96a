#include "readertools/loop_tests_tab.h"

#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace readertools
{

namespace
{

constexpr int kEndBeepPauseMs = 100;
constexpr int kScanPollMs = 50;

void Count(QLabel* label)
{
    label->setText(QString::number(label->text().toInt() + 1));
}

} // namespace

bool MacTextValid(const QString& text)
{
    static const QRegularExpression mac(QStringLiteral("^[:-]?([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}$"));
    return mac.match(text.trimmed()).hasMatch();
}

LoopTestsTab::LoopTestsTab(const Controls& controls, pages::CommandSender& sender,
                           pages::CommandSender* udpSender, platform::Prompter& prompter, QObject* parent)
    : ToolController(sender, prompter, parent), c_(controls), udpSender_(udpSender),
      beep_([] { QApplication::beep(); })
{
    c_.spnEchoLen->setRange(1, 255);
    connect(c_.btnTestsBcl, &QPushButton::clicked, this, &LoopTestsTab::btnTestsBclClick);
    connect(c_.btnFastTestsBcl, &QPushButton::clicked, this, &LoopTestsTab::btnFastTestsBclClick);
    connect(c_.btstEcho, &QPushButton::clicked, this, &LoopTestsTab::btstEchoClick);
    connect(c_.btstUDP, &QPushButton::clicked, this, &LoopTestsTab::btstUDPClick);
    connect(c_.Button1, &QPushButton::clicked, this, &LoopTestsTab::Button1Click);
    connect(c_.spnEchoLen, &QSpinBox::valueChanged, this, [this](int length) {
        c_.spnEchoLen->setStyleSheet(EchoLengthWarning(length) ? QStringLiteral("color: red") : QString());
    });
}

QRandomGenerator LoopTestsTab::rng()
{
    return seed_ ? QRandomGenerator(*seed_) : QRandomGenerator(QRandomGenerator::global()->generate());
}

void LoopTestsTab::Button1Click()
{
    stopFlag_ = true;
    if (job_)
        job_->cancel();
}

void LoopTestsTab::endSound(int initialCount)
{
    if (!EndSoundWanted(c_.cbEndSound->isChecked(), initialCount))
        return;
    beep_();
    pause(kEndBeepPauseMs);
    beep_();
}

void LoopTestsTab::runLoop(bool fast)
{
    stopFlag_ = false;
    CommandLoop::Settings s;
    s.command = static_cast<LoopCommand>(qBound(0, c_.cbTestsBclCde->currentIndex(), 5));
    s.count = c_.spnTestsBcl->value();
    s.delay = std::chrono::milliseconds(c_.spnTestsBclDelay->value());
    s.stopOnFail = c_.cbStopFailEcho->isChecked();
    s.fast = fast;
    CommandLoop job(s, rng(),
                    [this, fast, listing = s.command == LoopCommand::Listage](const LoopFrame& frame) {
                        emit listingCheckChanged(!listing);
                        c_.lTestsCommande->setText(frame.text);
                        if (!frame.dataText.isEmpty())
                            c_.lTestsDatas->setText(frame.dataText);
                        if (!fast)
                            c_.lTestsCommande->repaint();
                    });
    if (!fast)
        job.setCountListener([this](const LoopCounters& counters) {
            c_.Label40->setText(QString::number(counters.ok));
            c_.Label41->setText(QString::number(counters.failed));
        });
    c_.cbEndSound->setProperty("tag", job.initialCount());
    c_.cbVersionAuto->setChecked(false);
    const QString start = fast ? QStringLiteral("-") : QStringLiteral("0");
    c_.Label40->setText(start);
    c_.Label41->setText(start);
    {
        DisabledWhile busy(c_.pTests);
        job_ = &job;
        sender_.run(job);
        job_ = nullptr;
        if (!fast) {
            c_.Label40->setText(QString::number(job.counters().ok));
            c_.Label41->setText(QString::number(job.counters().failed));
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
    if (!linkOpen_)
        c_.cbEchoUDP->setChecked(true);
    const bool udp = c_.cbEchoUDP->isChecked();
    if (udp && (!udpSender_ || !MacTextValid(c_.eMac->text()))) {
        prompter_.message(QStringLiteral("Erreur"), QStringLiteral("adresse MAC non définie"),
                          platform::Prompter::Icon::Error);
        return;
    }
    c_.lEchoOk->setText(QStringLiteral("0"));
    c_.lEchoErr->setText(QStringLiteral("0"));
    EchoTest job({c_.spnEchoCnt->value(), c_.spnEchoLen->value(),
                  std::chrono::milliseconds(c_.spnEchoDelay->value()), c_.cbStopFailEcho->isChecked()},
                 rng(), [this](const pages::LogLine& line, const LoopCounters& counters) {
                     emit debugLine(line.text);
                     c_.lEchoOk->setText(QString::number(counters.ok));
                     c_.lEchoErr->setText(QString::number(counters.failed));
                 });
    if (job.lengthCapped())
        emit statusLine(QStringLiteral("Longueur ramenée à %1 octets").arg(kMaxEchoLength));
    c_.cbEndSound->setProperty("tag", job.initialCount());
    {
        DisabledWhile busy(c_.pTests);
        job_ = &job;
        (udp ? *udpSender_ : sender_).run(job);
        job_ = nullptr;
    }
    endSound(job.initialCount());
}

void LoopTestsTab::btstUDPClick()
{
    stopFlag_ = false;
    c_.Label32->setText(QStringLiteral("0"));
    c_.Label33->setText(QStringLiteral("0"));
    DisabledWhile busy(c_.pTests);
    c_.spnUDP->setMinimum(0);
    for (int left = c_.spnUDP->value(); left >= 1; --left) {
        const actions::IpScan scan = actions_ ? actions_->scanIp() : actions::IpScan{0, c_.eMac->text()};
        const bool enough = scan.macsListed >= c_.JvSpinEdit4->value();
        Count(enough ? c_.Label32 : c_.Label33);
        c_.Label34->setText(scan.mac);
        c_.spnUDP->setValue(left - 1);
        // A scan that found too few readers is this test's failure.
        if ((!enough && c_.cbStopFailEcho->isChecked()) || stopFlag_)
            break;
        pause(kScanPollMs);
    }
}

} // namespace readertools
