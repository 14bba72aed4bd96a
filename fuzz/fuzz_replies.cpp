// Reply frames through the reply dispatcher, and the decoders the window runs
// on their data: information pages, the antenna's version, passage records
// and the reader's clock.
#include "console/reply_dispatcher.h"
#include "pages/info_pages.h"
#include "pages/reader_version.h"
#include "pages/version_read.h"
#include "pages/version_view.h"
#include "readertools/ble_passage.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <cstdlib>

namespace
{

// Aborting makes the fuzzer keep the input as a crash whenever a property fails.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// A window whose answers and fields come from the input's first bytes.
class FuzzHost final : public DispatcherHost
{
public:
    // Padding with zeros to 8 bytes keeps bit(0) to bit(7) and setup_[7] in range when the input
    // is shorter than 8 bytes.
    explicit FuzzHost(const QByteArray& setup) : setup_(setup.leftJustified(8, '\0')) {}

    int asked = 0;
    int sent = 0;

    void logDebug(const QString& text) override { check(text.size() < 1 << 20); }
    void showStatus(const QString& text) override { check(text.size() < 1 << 20); }
    // Successive questions get successive bits of byte 0, wrapping after 8: with byte 0 = 0x05,
    // the first three answers are yes, no, yes.
    bool ask(const QString&) override { return (bit(0) >> (asked++ % 8)) & 1; }
    void delay(int ms) override { check(ms >= 0); }
    void setReplyOk(bool) override {}
    // Byte 1 carries three flags: bit 0 is listingCheck, bit 1 is udpMode and bit 2 is
    // versionAuto.
    [[nodiscard]] bool listingCheck() const override { return bit(1) & 1; }
    [[nodiscard]] bool usbReaderPresent() const override { return usb_; }
    void setUsbReaderPresent(bool present) override { usb_ = present; }
    [[nodiscard]] bool udpMode() const override { return bit(1) & 2; }
    [[nodiscard]] int scriptState() const override { return script_; }
    [[nodiscard]] int scriptStep() const override { return bit(2); }
    [[nodiscard]] QString scriptPosition() const override { return QStringLiteral("SCR_OFF/SCRP_ARRET"); }
    void startTimerReSynch() override {}
    void startTimerScan() override {}
    void stopTimerScan() override {}
    [[nodiscard]] int readerNumberField() const override { return bit(3); }
    // Byte 4 maps to a link from -2 to 3: 0 gives -2, 5 gives 3, and 6 wraps back to -2.
    [[nodiscard]] int currentLink() const override { return static_cast<int>(bit(4) % 6) - 2; }
    [[nodiscard]] int currentReaderNumber() const override { return bit(5); }
    [[nodiscard]] QString tcpAddress() const override { return QStringLiteral("10.0.0.5"); }
    void setFmiChecked(bool) override {}
    void setResynchroAuto(bool) override {}
    [[nodiscard]] bool versionAuto() const override { return bit(1) & 4; }
    void sendCommand(int, const QString&, const QString&, const QString&, const QString&) override { ++sent; }
    void addReaderEntry(const QString&, int, int number, bool, bool, const QString&) override
    {
        // A reader number added to the list must fit in one byte.
        check(number >= 0 && number < 256);
    }
    void readVersion(bool) override {}
    void cardInserted(const WaitingReplies::Entry&) override {}
    void cardRemoved(const WaitingReplies::Entry&) override {}
    void barcodeRead(const WaitingReplies::Entry&) override {}
    void bluetoothIdentified(const WaitingReplies::Entry&) override {}
    void testsEnded() override {}
    void testCompare(const QByteArray&) override {}
    void testWriteAcknowledged() override {}

private:
    [[nodiscard]] quint8 bit(int i) const { return static_cast<quint8>(setup_[i]); }

    QByteArray setup_;
    bool usb_ = false;
    // script_ is declared after setup_, so its initialiser reads the padded copy and always gets a
    // value from 0 to 3.
    const int script_ = static_cast<quint8>(setup_[7]) % 4;
};

// What the window does with the data of a reply beside the dispatcher.
void decode(const QByteArray& reply, quint8 selector, pages::ReaderVersion& version)
{
    // Every decoder below runs on the same data whether or not the status is 0, so each must cope
    // with data meant for another command.
    const QByteArray data = ReplyDispatcher::Data(reply);
    const bool ok = ReplyDispatcher::Status(reply) == 0;

    pages::InfoPageContext context;
    context.version = version;
    context.readerNumber = ReplyDispatcher::Reader(reply);
    // The selector picks the information page from its low four bits and sets UDP mode from bit 7
    // and script waiting from bit 6: 0xC3 selects page 3 with both flags set.
    context.udpMode = selector & 0x80;
    context.scriptWaiting = selector & 0x40;
    const pages::InfoPageResult page = pages::AnalyseInfoPage(selector % 16, ok, data, context);
    (void)page;

    // version is passed by reference and carried from reply to reply, so each decode starts from
    // what the earlier replies set.
    const pages::VersionUpdate update = pages::SetReaderVersion(version, QString::fromLatin1(data));
    version = update.version;
    (void)pages::AdaptWindowToVersion(version, context.readerNumber).lines();
    (void)pages::PagesAfterVersion(version);

    const pages::AntennaVersionReply antenna = pages::DecodeAntennaVersion(data);
    check(antenna.antennaVersion >= 0);

    const QList<readertools::PassageRecord> records = readertools::DecodePassageRecords(data);
    // A decode may give at most one passage record per data byte.
    check(records.size() <= data.size());
    int n = 0;
    for (const readertools::PassageRecord& r : records)
        (void)readertools::PassageRecordLines(++n, r);

    pages::CommandResult result;
    result.ok = ok;
    result.status = ReplyDispatcher::Status(reply);
    result.data = data;
    QString error;
    if (const auto clock = readertools::DecodeClockReply(result, &error)) {
        check(clock->when.isValid());
        // A fixed current time keeps the clock line the same from one run to the next.
        const QDateTime now(QDate(2026, 3, 15), QTime(14, 7, 9), QTimeZone::utc());
        check(!readertools::ClockReadLine(*clock, now).isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // 8 bytes of window state, then replies as a length byte and the frame.
    FuzzHost host(bytes.left(8));
    DispatchState state;
    pages::ReaderVersion version;
    // Replies start after the 8 setup bytes. mid shortens a reply cut off by the end of the input:
    // a length of 10 with only 4 bytes left gives a 4-byte reply.
    qsizetype at = 8;
    QList<QByteArray> replies;
    while (at < bytes.size()) {
        const auto length = static_cast<quint8>(bytes[at]);
        replies.append(bytes.mid(at + 1, length));
        at += 1 + length;
    }
    for (const QByteArray& reply : replies) {
        // The selector is the reply's last byte, or 0 when the reply is empty.
        decode(reply, static_cast<quint8>(reply.isEmpty() ? 0 : reply.back()), version);
        // After the loop, LastData holds the data of the last reply.
        state.LastData = ReplyDispatcher::Data(reply);
    }

    for (const QByteArray& reply : replies)
        state.ReplyQueue.append(reply);
    // The queue is filled before the dispatcher is built, so the first pass sees every reply.
    ReplyDispatcher dispatcher(state, host);
    // Each pass takes at least one reply or leaves; a suspended dispatch
    // keeps the rest.
    for (qsizetype pass = 0; pass <= replies.size() && !state.ReplyQueue.isEmpty(); ++pass) {
        const qsizetype before = state.ReplyQueue.size();
        dispatcher.DispatchReplies();
        // A dispatch may take replies off the queue but must never add any.
        check(state.ReplyQueue.size() <= before);
        // A suspended dispatch ends the loop and leaves the remaining replies in the queue.
        if (state.DispatchSuspended)
            break;
    }
    return 0;
}
