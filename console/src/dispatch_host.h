#pragma once

// The main window and the communication module as the reply dispatcher sees
// them. Replies that belong to an area go straight to its controller.

#include "console/reply_dispatcher.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class TfPrincipale;
class Tdm01;

class DispatchHost final : public DispatcherHost
{
public:
    DispatchHost(TfPrincipale& window, Tdm01& module) : w_(window), dm_(module) {}

    void logDebug(const QString& text) override;
    void showStatus(const QString& text) override;
    bool ask(const QString& question) override;
    void delay(int ms) override;
    void setReplyOk(bool ok) override;
    [[nodiscard]] bool listingCheck() const override;
    [[nodiscard]] bool usbReaderPresent() const override;
    void setUsbReaderPresent(bool present) override;
    [[nodiscard]] bool udpMode() const override;
    [[nodiscard]] int scriptState() const override;
    [[nodiscard]] int scriptStep() const override;
    [[nodiscard]] QString scriptPosition() const override;
    void startTimerReSynch() override;
    void startTimerScan() override;
    void stopTimerScan() override;
    [[nodiscard]] int readerNumberField() const override;
    [[nodiscard]] int currentLink() const override;
    [[nodiscard]] int currentReaderNumber() const override;
    [[nodiscard]] QString tcpAddress() const override;
    [[nodiscard]] int strikeOption() const override;
    void setFmiChecked(bool on) override;
    void setResynchroAuto(bool on) override;
    [[nodiscard]] bool versionAuto() const override;
    void sendCommand(int reader, const QString& ins, const QString& p1, const QString& p2,
                     const QString& p3) override;
    void addReaderEntry(const QString& name, int link, int number, bool fmi, bool mini,
                        const QString& address) override;
    void readVersion(bool overUdp) override;
    void cardInserted(const QByteArray& reply) override;
    void cardRemoved(const QByteArray& reply) override;
    void barcodeRead(const QByteArray& reply) override;
    void testsEnded() override;
    void testCompare(const QByteArray& data) override;
    void testWriteAcknowledged() override;

    // Card events that come at a command's end (its caller has yet to read
    // the outcome) or while a command waits are held; the idle routine runs
    // them in order once nothing waits, so that their commands never slip in
    // between another command and its outcome.
    void setAtCommandEnd(bool on) { atCommandEnd_ = on; }
    void runHeldCardEvents();

private:
    void cardEvent(quint8 ins, const QByteArray& reply);
    void handleCardEvent(quint8 ins, const QByteArray& reply);

    TfPrincipale& w_;
    bool atCommandEnd_ = false;
    bool runningHeld_ = false;
    QList<QPair<quint8, QByteArray>> held_;
    Tdm01& dm_;
};
