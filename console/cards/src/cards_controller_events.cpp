// The card events and read-backs the dispatcher hands on.
#include "cards/cards_controller.h"

#include "controls/ctl_led.h"
#include "link/frame_codec.h"
#include "platform/gdi_colour.h"

#include "ui_cards_page.h"
#include "ui_main_window.h"
#include "ui_options_page.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>

namespace cards
{

namespace
{

// A snapshot of the option checkboxes and of the points shown at the moment the event arrives,
// handed to DecodeCardInsertion.
EventOptions optionsOf(const CardsController::Pages& p)
{
    EventOptions o;
    o.showCardId = p.options.cbCardId->isChecked();
    o.lockers = p.options.cbCasier->isChecked();
    o.correctPoints = p.options.cbCorrPts->isChecked();
    o.verifyIndices = p.options.cbChkInd->isChecked();
    o.currentPoints = p.cards.ePoints->value();
    return o;
}

// Radio index 0 to 5 maps straight onto StrikeOption; no checked button (-1) or any other index
// gives None.
pages::StrikeOption strikeOf(const QGroupBox* group)
{
    const int i = RadioIndex(group);
    return i >= 0 && i <= 5 ? static_cast<pages::StrikeOption>(i) : pages::StrikeOption::None;
}

} // namespace

// Clears the expected index bytes and the locker number first, so nothing from the previous card
// survives; a malformed reply stops once its lines are logged. With react false the event only
// updates the page: no strike, screen message, playlist, correction timer, locker read or index
// check.
void CardsController::cardInserted(const QByteArray& reply, qint64 count, bool react)
{
    expectedIndexBytes_.clear();
    lockerNumber_ = 0;
    const CardInsertion r = DecodeCardInsertion(reply, optionsOf(pages_));
    if (!applyInsertion(r, count, react))
        return;
    const EventReaction reaction =
        react ? CardReaction(strikeOf(pages_.options.rgGache), pages_.options.JvSpinGache->value(),
                             RadioIndex(pages_.options.rgGacheMul) == 1)
              : EventReaction{};
    if (reaction.strike)
        context_.send(*reaction.strike, reaction.pauseMs);
    if (reaction.screenText)
        emit screenMessageRequested(*reaction.screenText, reaction.backgroundItem);
    // With nothing connected to playListRequested, emitting it would do nothing, so a debug line
    // reports that instead.
    if (reaction.runPlayList) {
        if (isSignalConnected(QMetaMethod::fromSignal(&CardsController::playListRequested)))
            emit playListRequested();
        else
            context_.say(pages::DebugLine(QStringLiteral("!playlist: pas de liste de commandes disponible")));
    }
    // When the actions object has a launch preset, the index spin turns red if its value differs
    // from the preset and the centre LED turns red if the code differs; matching values restore
    // the normal colours.
    if (const auto preset = context_.actions() ? context_.actions()->launchPreset() : std::nullopt) {
        QSpinBox* index = pages_.cards.eIndice;
        QPalette p = index->palette();
        p.setColor(QPalette::Base, index->value() != preset->index
                                       ? QColor(Qt::red)
                                       : index->style()->standardPalette().color(QPalette::Base));
        index->setPalette(p);
        // The LED label's own background colour.
        pages_.cards.eCentre->SetColor(CentreCode(pages_.cards) != preset->centre ? platform::gdi::clRed
                                                                                  : platform::gdi::clWindow);
    }
    // The member, not r, is checked after the send: cardInserted clears it on entry, so if another
    // insertion is handled before send returns, the verification lines are skipped. It is cleared
    // again so that it never outlives this check.
    if (react && !r.expectedIndexBytes.isEmpty()) {
        expectedIndexBytes_ = r.expectedIndexBytes;
        pages::OperationStep step;
        step.command = IndexReadCommand();
        const pages::CommandResult result = context_.sender().send(step);
        if (!expectedIndexBytes_.isEmpty())
            context_.sayAll(IndexVerificationLines(expectedIndexBytes_, result.ok, result.data));
        expectedIndexBytes_.clear();
    }
}

// Shared by card insertions and barcode reads. Lines are logged even for a malformed reply, which
// returns false before any field changes.
bool CardsController::applyInsertion(const CardInsertion& r, qint64 count, bool react)
{
    context_.sayAll(r.lines);
    if (r.malformed)
        return false;
    pages_.cards.Label13->setText(r.cardIdLabel);
    SetCentreCode(pages_.cards, r.centre);
    if (r.indicesShown)
        pages_.cards.eIndice->setValue(r.indices.first);
    pages_.cards.ePoints->setValue(r.points);
    // The single-shot timer runs the correction one second later, outside this event.
    if (r.startPointsCorrection && react)
        timerRWPts_.start();
    pages_.cards.bWriteCard->setEnabled(true);
    if (r.alertShown) {
        // A copy, because the alert must carry the event count before it is shown.
        pages::DesktopAlert alert = r.alert;
        alert.count = count;
        context_.alert(alert);
    }
    lockerNumber_ = r.lockerNumber;
    if (r.adminReaderNumber)
        pages_.cards.eCCNumLectr->setValue(*r.adminReaderNumber);
    if (r.testsTopAddress)
        pages_.cards.GroupBox7->setProperty("tag", *r.testsTopAddress);
    if (r.readLocker && react) {
        // -1 marks the locker read as pending. If lockerNumber_ changes while the send runs, the
        // reply is ignored; a failed send leaves it at -1.
        lockerNumber_ = -1;
        pages::OperationStep step;
        step.command = CardReadCommand(addr::Locker, 3);
        const pages::CommandResult result = context_.sender().send(step);
        if (result.ok && lockerNumber_ == -1)
            lockerReadBack(result.data);
    }
    return true;
}

// Same decoding and page update as a card insertion, but the expected index bytes are left as they
// are, and the only reaction is a strike with no pause.
void CardsController::barcodeRead(const QByteArray& reply, qint64 count, bool react)
{
    lockerNumber_ = 0;
    const CardInsertion r = DecodeCardInsertion(reply, optionsOf(pages_));
    if (!applyInsertion(r, count, react))
        return;
    const EventReaction reaction =
        react ? BarcodeReaction(strikeOf(pages_.options.rgGache)) : EventReaction{};
    if (reaction.strike)
        context_.send(*reaction.strike);
}

// Returns the page to the state the constructor sets (centre "0000", index 1, an end date the card
// can store, empty text fields), then alerts and logs with the event count.
void CardsController::cardRemoved(const QByteArray&, qint64 count)
{
    pages_.cards.ePoints->setValue(0);
    lockerNumber_ = 0;
    SetCentreCode(pages_.cards, QStringLiteral("0000"));
    pages_.cards.eIndice->setValue(1);
    for (QLineEdit* e : {pages_.cards.eAcces, pages_.cards.eNom, pages_.cards.ePrenom})
        e->clear();
    pages_.cards.Label13->clear();
    pages_.cards.eDateAcces->setDate(NearestCardDate(QDate::currentDate()));
    pages_.cards.eSeances->setValue(0);
    pages_.frame.tsCarte->update();
    context_.alert(RemovalAlert(count));
    context_.sayAll(RemovalLines(count));
}

// A reply that is not three bytes long logs a malformed-read line and leaves lockerNumber_
// untouched, so after applyInsertion it stays at -1.
void CardsController::lockerReadBack(const QByteArray& data)
{
    const auto locker = DecodeLocker(data);
    if (!locker) {
        context_.say(pages::DebugLine(MalformedReadLine(addr::Locker, static_cast<int>(data.size()))));
        return;
    }
    lockerNumber_ = locker->number;
    pages_.cards.eCCNumLectr->setValue(locker->number);
    const QString line = QStringLiteral(" casier #") + locker->text;
    context_.say(pages::DebugLine(line));
    context_.say(pages::StatusLine(line));
}

} // namespace cards
