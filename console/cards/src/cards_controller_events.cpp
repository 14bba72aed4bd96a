// The card events and read-backs the dispatcher hands on.
#include "cards/cards_controller.h"

#include "cards/card_grid_dialog.h"

#include "cards_controller_util.h"

#include "controls/ctl_led.h"
#include "link/frame_codec.h"
#include "platform/gdi_colour.h"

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

using detail::setEnabled;

EventOptions optionsOf(const CardsController::Widgets& w)
{
    EventOptions o;
    o.showCardId = w.cbCardId && w.cbCardId->isChecked();
    o.lockers = w.cbCasier && w.cbCasier->isChecked();
    o.correctPoints = w.cbCorrPts && w.cbCorrPts->isChecked();
    o.verifyIndices = w.cbChkInd && w.cbChkInd->isChecked();
    o.currentPoints = w.ePoints ? w.ePoints->value() : 0;
    return o;
}

pages::StrikeOption strikeOf(const QGroupBox* group)
{
    const int i = RadioIndex(group);
    return i >= 0 && i <= 5 ? static_cast<pages::StrikeOption>(i) : pages::StrikeOption::None;
}

} // namespace

void CardsController::cardInserted(const QByteArray& reply)
{
    expectedIndexBytes_.clear();
    lockerNumber_ = 0;
    const CardInsertion r = DecodeCardInsertion(reply, optionsOf(w_));
    if (!applyInsertion(r))
        return;
    const EventReaction reaction = CardReaction(
        strikeOf(w_.rgGache), w_.JvSpinGache ? w_.JvSpinGache->value() : 2, RadioIndex(w_.rgGacheMul) == 1);
    if (reaction.strike)
        send(*reaction.strike, reaction.pauseMs);
    if (reaction.screenText)
        emit screenMessageRequested(*reaction.screenText, reaction.backgroundItem);
    if (reaction.runPlayList) {
        if (isSignalConnected(QMetaMethod::fromSignal(&CardsController::playListRequested)))
            emit playListRequested();
        else
            emit debugLine(QStringLiteral("!playlist: pas de liste de commandes disponible"));
    }
    if (const auto preset = actions_ ? actions_->launchPreset() : std::nullopt) {
        if (w_.eIndice) {
            const bool differs = w_.eIndice->value() != preset->index;
            QPalette p = w_.eIndice->palette();
            p.setColor(QPalette::Base, differs
                                           ? QColor(Qt::red)
                                           : w_.eIndice->style()->standardPalette().color(QPalette::Base));
            w_.eIndice->setPalette(p);
        }
        // The LED label's own background colour.
        if (w_.eCentre)
            w_.eCentre->SetColor(centre() != preset->centre ? platform::gdi::clRed : platform::gdi::clWindow);
    }
    if (!r.expectedIndexBytes.isEmpty()) {
        expectedIndexBytes_ = r.expectedIndexBytes;
        pages::OperationStep step;
        step.command = IndexReadCommand();
        const pages::CommandResult result = sender_.send(step);
        if (!expectedIndexBytes_.isEmpty())
            sayAll(IndexVerificationLines(expectedIndexBytes_, result.ok, result.data));
        expectedIndexBytes_.clear();
    }
}

bool CardsController::applyInsertion(const CardInsertion& r)
{
    sayAll(r.lines);
    if (r.malformed)
        return false;
    if (w_.Label13)
        w_.Label13->setText(r.cardIdLabel);
    setCentre(r.centre);
    if (r.indicesShown && w_.eIndice)
        w_.eIndice->setValue(r.indices.first);
    if (w_.ePoints)
        w_.ePoints->setValue(r.points);
    if (r.startPointsCorrection)
        timerRWPts_.start();
    setEnabled(w_.bWriteCard, true);
    if (r.alertShown)
        emit desktopAlert(r.alert);
    lockerNumber_ = r.lockerNumber;
    if (r.adminReaderNumber && w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(*r.adminReaderNumber);
    if (r.testsTopAddress && w_.GroupBox7)
        w_.GroupBox7->setProperty("tag", *r.testsTopAddress);
    if (r.readLocker) {
        lockerNumber_ = -1;
        pages::OperationStep step;
        step.command = CardReadCommand(addr::Locker, 3);
        const pages::CommandResult result = sender_.send(step);
        if (result.ok && lockerNumber_ == -1)
            lockerReadBack(result.data);
    }
    return true;
}

void CardsController::barcodeRead(const QByteArray& reply)
{
    lockerNumber_ = 0;
    const CardInsertion r = DecodeCardInsertion(reply, optionsOf(w_));
    if (!applyInsertion(r))
        return;
    const EventReaction reaction = BarcodeReaction(strikeOf(w_.rgGache));
    if (reaction.strike)
        send(*reaction.strike);
}

void CardsController::cardRemoved(const QByteArray&)
{
    if (w_.ePoints)
        w_.ePoints->setValue(0);
    lockerNumber_ = 0;
    setCentre(QStringLiteral("0000"));
    if (w_.eIndice)
        w_.eIndice->setValue(1);
    for (QLineEdit* e : {w_.eAcces, w_.eNom, w_.ePrenom})
        if (e)
            e->clear();
    if (w_.Label13)
        w_.Label13->clear();
    if (w_.eDateAcces)
        w_.eDateAcces->setDate(NearestCardDate(QDate::currentDate()));
    if (w_.eSeances)
        w_.eSeances->setValue(0);
    if (w_.tsCarte)
        w_.tsCarte->update();
    emit desktopAlert(RemovalAlert());
    sayAll(RemovalLines());
}

void CardsController::lockerReadBack(const QByteArray& data)
{
    const auto locker = DecodeLocker(data);
    if (!locker) {
        emit debugLine(MalformedReadLine(addr::Locker, static_cast<int>(data.size())));
        return;
    }
    lockerNumber_ = locker->number;
    if (w_.eCCNumLectr)
        w_.eCCNumLectr->setValue(locker->number);
    const QString line = QStringLiteral(" casier #") + locker->text;
    emit debugLine(line);
    emit statusLine(line);
}

} // namespace cards
