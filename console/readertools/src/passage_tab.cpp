/*
 * Drives a reader's passage memory and its clock from the passage page. Each button goes through
 * connectCommand to a handler. The handler either sends one command through the inherited send or
 * hands a PassageFetch job to the sender. Replies turn into lines that memo routes to memoWriter_
 * when one is set, otherwise to the degraded-mode memo. The clock dialog and the PC time come from
 * the ask_ and now_ members, set in the constructor to a message box and the current local time.
 */
#include "readertools/passage_tab.h"

#include "platform/prompter.h"

#include "ui_config_network_page.h"
#include "ui_passage_page.h"
#include "ui_readers_panel.h"

#include <QMessageBox>

namespace readertools
{

namespace
{

// Three buttons map to three sources: Yes sends the PC time, No sends the typed fields, and any
// other answer aborts.
PassageTab::ClockSource AskWithBox(const QString& question)
{
    switch (QMessageBox::question(nullptr, QStringLiteral("Confirmation"), question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort)) {
    case QMessageBox::Yes:
        return PassageTab::ClockSource::Pc;
    case QMessageBox::No:
        return PassageTab::ClockSource::Typed;
    default:
        return PassageTab::ClockSource::Abort;
    }
}

} // namespace

// ask_ starts as AskWithBox and now_ as the current local date and time. The time edit shows
// seconds so that a read clock is seen to the second.
PassageTab::PassageTab(const Pages& pages, pages::CommandSender& sender, platform::Prompter& prompter,
                       QObject* parent)
    : ToolController(sender, prompter, parent), pages_(pages), ask_(AskWithBox),
      now_([] { return QDateTime::currentDateTime(); })
{
    pages_.passage.edtPassTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    connectCommand(pages_.passage.btnPassMem, "info mémoire", &PassageTab::btnPassMemClick);
    connectCommand(pages_.passage.btnPassRaz, "raz user", &PassageTab::btnPassRazClick);
    connectCommand(pages_.passage.Button14, "raz log", &PassageTab::Button14Click);
    connectCommand(pages_.passage.btnPassGet, "récupérer passages", &PassageTab::btnPassGetClick);
    connectCommand(pages_.passage.btnPassReadRTC, "lire datetime", &PassageTab::btnPassReadRTCClick);
    connectCommand(pages_.passage.btnPassWriteRTC, "écrire datetime", &PassageTab::btnPassWriteRTCClick);
}

// A set memoWriter_ takes every line, and mmoDegrade then receives none.
void PassageTab::memo(const QString& line)
{
    if (memoWriter_)
        memoWriter_(line);
    else
        pages_.passage.mmoDegrade->appendPlainText(line);
}

// The reply is analysed as info page 7 with an empty context. Its log lines go out through say,
// split into status and debug. The special progress bar is reset. No value comes back when the
// analysis found no passage counters.
std::optional<pages::PassagePage> PassageTab::readCounters()
{
    const pages::CommandResult r = send(PassageMemoryCommand());
    const pages::InfoPageResult page = pages::AnalyseInfoPage(7, r.ok, r.data, pages::InfoPageContext{});
    say(page.lines);
    pages_.readers.JvSpecialProgress1->setValue(0);
    return page.passages;
}

void PassageTab::btnPassMemClick()
{
    // Without the counters the reader said nothing of its degraded mode.
    if (!readCounters()) {
        memo(QStringLiteral("< err"));
        return;
    }
    // The warnings depend on the two network configuration boxes cbCfg15 and cbCfg16. Each warning
    // line is written to the memo.
    for (const QString& line : DegradedModeWarnings(pages_.configNetwork.cbCfg15->isChecked(),
                                                    pages_.configNetwork.cbCfg16->isChecked()))
        memo(line);
}

// log picks between the log memory and the user memory, both for the question and for
// PassageClearCommand. A refused confirmation sends nothing. A successful clear is followed by a
// fresh counter read, so the memo shows the emptied counters.
void PassageTab::clear(bool log)
{
    const QString question =
        log ? QStringLiteral("effacer la mémoire log ?") : QStringLiteral("effacer la mémoire user ?");
    if (!prompter_.confirm(QStringLiteral("Confirmation"), question))
        return;
    if (send(PassageClearCommand(log)).ok)
        btnPassMemClick();
}

void PassageTab::btnPassRazClick()
{
    clear(false);
}

void PassageTab::Button14Click()
{
    clear(true);
}

void PassageTab::btnPassGetClick()
{
    // The button stays disabled until this handler returns, which covers the whole sender_.run
    // call.
    DisabledWhile busy(pages_.passage.btnPassGet);
    // The job hands batches of lines back, and each line is written to the memo as it arrives.
    PassageFetch job([this](const QStringList& lines) {
        for (const QString& line : lines)
            memo(line);
    });
    sender_.run(job);
}

void PassageTab::btnPassReadRTCClick()
{
    QString error;
    // On failure there is no reading and error holds the reason. The reason goes to the memo and,
    // prefixed with '*', to the debug log.
    const auto reading = DecodeClockReply(send(ClockReadCommand()), &error);
    if (!reading) {
        memo(error);
        emit debugLine(QStringLiteral("*") + error);
        return;
    }
    // The debug line is built from the reader's clock and the PC time together. The date and time
    // edits then show the reader's clock.
    emit debugLine(ClockReadLine(*reading, now_()));
    pages_.passage.edtPassDate->setDate(reading->when.date());
    pages_.passage.edtPassTime->setTime(reading->when.time());
}

void PassageTab::btnPassWriteRTCClick()
{
    QDateTime when;
    // Abort returns before anything is logged or sent.
    switch (ask_(QStringLiteral("Envoyer dateheure pc ? (sinon saisie)"))) {
    case ClockSource::Abort:
        return;
    // The PC time is copied into the edits too, so they show what was sent.
    case ClockSource::Pc:
        when = now_();
        pages_.passage.edtPassDate->setDate(when.date());
        pages_.passage.edtPassTime->setTime(when.time());
        break;
    case ClockSource::Typed:
        when = QDateTime(pages_.passage.edtPassDate->date(), pages_.passage.edtPassTime->time());
        break;
    }
    // The time is logged before sending, even if the command cannot be built.
    memo(ClockWriteLine(when));
    const auto command = ClockWriteCommand(when);
    // ClockWriteCommand can give no value. Then nothing is sent and "< err" is shown.
    const bool ok = command && send(*command).ok;
    memo(ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
}

} // namespace readertools
