#include "readertools/passage_tab.h"

#include "platform/prompter.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>

namespace readertools
{

namespace
{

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

PassageTab::PassageTab(const Controls& controls, pages::CommandSender& sender, platform::Prompter& prompter,
                       QObject* parent)
    : ToolController(sender, prompter, parent), c_(controls), ask_(AskWithBox),
      now_([] { return QDateTime::currentDateTime(); })
{
    c_.edtPassTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    connect(c_.btnPassMem, &QPushButton::clicked, this, &PassageTab::btnPassMemClick);
    connect(c_.btnPassRaz, &QPushButton::clicked, this, &PassageTab::btnPassRazClick);
    connect(c_.Button14, &QPushButton::clicked, this, &PassageTab::Button14Click);
    connect(c_.btnPassGet, &QPushButton::clicked, this, &PassageTab::btnPassGetClick);
    connect(c_.btnPassReadRTC, &QPushButton::clicked, this, &PassageTab::btnPassReadRTCClick);
    connect(c_.btnPassWriteRTC, &QPushButton::clicked, this, &PassageTab::btnPassWriteRTCClick);
}

void PassageTab::memo(const QString& line)
{
    if (memoWriter_)
        memoWriter_(line);
    else
        c_.mmoDegrade->appendPlainText(line);
}

std::optional<pages::PassagePage> PassageTab::readCounters()
{
    const pages::CommandResult r = send(PassageMemoryCommand());
    const pages::InfoPageResult page = pages::AnalyseInfoPage(7, r.ok, r.data, pages::InfoPageContext{});
    say(page.lines);
    if (c_.JvSpecialProgress1)
        c_.JvSpecialProgress1->setValue(0);
    return page.passages;
}

void PassageTab::btnPassMemClick()
{
    (void)readCounters();
    for (const QString& line : DegradedModeWarnings(c_.cbCfg15->isChecked(), c_.cbCfg16->isChecked()))
        memo(line);
}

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
    DisabledWhile busy(c_.btnPassGet);
    PassageFetch job([this](const QStringList& lines) {
        for (const QString& line : lines)
            memo(line);
    });
    sender_.run(job);
}

void PassageTab::btnPassReadRTCClick()
{
    QString error;
    const auto reading = DecodeClockReply(send(ClockReadCommand()), &error);
    if (!reading) {
        memo(error);
        emit debugLine(QStringLiteral("*") + error);
        return;
    }
    emit debugLine(ClockReadLine(*reading, now_()));
    c_.edtPassDate->setDate(reading->when.date());
    c_.edtPassTime->setTime(reading->when.time());
}

void PassageTab::btnPassWriteRTCClick()
{
    QDateTime when;
    switch (ask_(QStringLiteral("Envoyer dateheure pc ? (sinon saisie)"))) {
    case ClockSource::Abort:
        return;
    case ClockSource::Pc:
        when = now_();
        c_.edtPassDate->setDate(when.date());
        c_.edtPassTime->setTime(when.time());
        break;
    case ClockSource::Typed:
        when = QDateTime(c_.edtPassDate->date(), c_.edtPassTime->time());
        break;
    }
    memo(ClockWriteLine(when));
    const auto command = ClockWriteCommand(when);
    const bool ok = command && send(*command).ok;
    memo(ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
}

} // namespace readertools
