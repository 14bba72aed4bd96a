/*
 * Queries such as busy, readerNumber, versionNumber and sessionKey return the matching field and
 * record nothing. Most other calls append their name to asked and then run their hook, if one is
 * set. log, status, alert and delay keep only their arguments, while applyPreset and
 * frameTextToFields keep both the name and the argument. A test sets fields and hooks before
 * handing the fake over, and reads the lists afterwards. A name is recorded even when the answer
 * is a failure, as with openReaderLink while linkOpens is false, except for writeConfiguration.
 */
#pragma once

// The console's mediator as an area sees it, played by a recorder: each ask is
// noted by name, in order, and answered from the public fields; a test that
// needs an ask to act (fill a list, read a field at that moment) sets its hook.

#include "actions/console_actions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class FakeConsoleActions : public actions::ConsoleActions
{
public:
    // One alert call's arguments, kept in call order in alerts.
    struct Alert {
        QString header;
        QString text;
        quint32 colour = 0;
        int seconds = 0;
    };

    QStringList asked; // "detectReaders", "synchroniseReader", "applyPreset", ...
    QStringList logs;  // a raw line starts with "RAW "
    QStringList statuses;
    std::vector<Alert> alerts;
    // Every delay asked for, in milliseconds and in call order; delay adds nothing to asked.
    QList<int> delays;
    // Each preset applied, in order, one for each "applyPreset" entry in asked.
    QList<actions::ReaderPreset> presets;

    // The answer of busy().
    bool commandBusy = false;
    bool updating = false; // a firmware update runs
    QStringList refusals;  // what was refused while it ran
    // The answer of openReaderLink(); the ask is recorded either way.
    bool linkOpens = true;
    bool configurationWritable = true; // "Ecrire Config" enabled
    QString desktop;
    // Left empty, launchPreset() reports that there is no launch preset.
    std::optional<actions::LaunchPreset> launch;
    SessionKey key;
    actions::IpScan scan;
    // The answer of readerNumber().
    int reader = 1;
    int version = 500;                // a Q7 reader
    pages::ReaderVersion versionRead; // its number is version
    bool selected = true;
    // Returned as is by broadcastAddresses().
    QStringList broadcasts;
    QString own; // the computer's address
    bool synchronisedWithVersion = true;

    // Hooks left unset are skipped. Those tied to an ask run after its name is appended, so a hook
    // already sees its own call counted.
    std::function<void()> onSynchronise;
    std::function<void()> onScan; // before scan is returned
    // The addresses that answer the scan of a broadcast address (none when unset).
    std::function<QStringList(const QString& broadcast)> onScanBroadcast;
    std::function<void(int ms)> onDelay;
    std::function<void()> onDetect;
    std::function<void(const QString& from, const QString& to)> onReplaceAddress;
    std::function<void(quint8 page, const QByteArray& data)> onInfoPage;
    std::function<void()> onConfirmListing;
    std::function<void()> onReboot;
    std::function<bool()> onSynchroniseWithVersion; // the answer (default: synchronisedWithVersion)

    // Counts whole-string matches only, so a scanUdpBroadcast ask, recorded with the broadcast
    // address after a space, needs that full string.
    [[nodiscard]] int count(const QString& ask) const { return static_cast<int>(asked.count(ask)); }

    void log(const QString& text, bool raw) override
    {
        // A plain line is stored unchanged, so a text that itself begins with "RAW " reads back as
        // raw.
        logs.append((raw ? QStringLiteral("RAW ") : QString()) + text);
    }
    void status(const QString& text) override { statuses.append(text); }
    void alert(const QString& header, const QString& text, quint32 colour, int seconds) override
    {
        alerts.push_back({header, text, colour, seconds});
    }
    void delay(int ms) override
    {
        // Recorded before the hook runs, so onDelay finds its own value already at the end of
        // delays.
        delays.append(ms);
        if (onDelay)
            onDelay(ms);
    }
    [[nodiscard]] bool busy() const override { return commandBusy; }
    [[nodiscard]] bool refusedDuringUpdate(const QString& what) override
    {
        // refusals grows only while updating is true, and the answer is updating itself.
        if (updating)
            refusals.append(what);
        return updating;
    }
    [[nodiscard]] int readerNumber() const override { return reader; }
    [[nodiscard]] int versionNumber() const override { return version; }
    [[nodiscard]] bool readerSelected() const override { return selected; }
    void replaceReaderAddress(const QString& from, const QString& to) override
    {
        asked.append(QStringLiteral("replaceReaderAddress"));
        if (onReplaceAddress)
            onReplaceAddress(from, to);
    }
    void confirmListing() override
    {
        asked.append(QStringLiteral("confirmListing"));
        if (onConfirmListing)
            onConfirmListing();
    }
    bool synchroniseWithVersion() override
    {
        asked.append(QStringLiteral("synchroniseWithVersion"));
        // A set hook takes over from the field entirely.
        return onSynchroniseWithVersion ? onSynchroniseWithVersion() : synchronisedWithVersion;
    }
    void rebootReader() override
    {
        asked.append(QStringLiteral("rebootReader"));
        if (onReboot)
            onReboot();
    }
    void analyseInfoPage(quint8 page, const QByteArray& data) override
    {
        asked.append(QStringLiteral("analyseInfoPage"));
        if (onInfoPage)
            onInfoPage(page, data);
    }
    [[nodiscard]] QStringList broadcastAddresses() override { return broadcasts; }
    int scanUdpBroadcast(const QString& broadcast, QStringList& found) override
    {
        asked.append(QStringLiteral("scanUdpBroadcast ") + broadcast);
        const QStringList answered = onScanBroadcast ? onScanBroadcast(broadcast) : QStringList();
        // found is appended to, not replaced, so scans of several broadcast addresses add up. The
        // return counts only this call's answers: if found held 2 and the hook gives 3, found ends
        // with 5 and 3 is returned. With no hook the answer is 0.
        found += answered;
        return static_cast<int>(answered.size());
    }
    [[nodiscard]] QString ownAddress() const override { return own; }
    void detectReaders() override
    {
        asked.append(QStringLiteral("detectReaders"));
        if (onDetect)
            onDetect();
    }
    bool openReaderLink() override
    {
        asked.append(QStringLiteral("openReaderLink"));
        return linkOpens;
    }
    void synchroniseReader() override
    {
        asked.append(QStringLiteral("synchroniseReader"));
        if (onSynchronise)
            onSynchronise();
    }
    void applyPreset(actions::ReaderPreset preset) override
    {
        asked.append(QStringLiteral("applyPreset"));
        presets.append(preset);
    }
    bool writeConfiguration() override
    {
        // Nothing is recorded when writing is refused, so count("writeConfiguration") counts only
        // successful writes.
        if (!configurationWritable)
            return false;
        asked.append(QStringLiteral("writeConfiguration"));
        return true;
    }
    void resetCentres() override { asked.append(QStringLiteral("resetCentres")); }
    void readWriteTest() override { asked.append(QStringLiteral("readWriteTest")); }
    actions::IpScan scanIp() override
    {
        asked.append(QStringLiteral("scanIp"));
        if (onScan)
            onScan();
        // The field is read after the hook, so a hook that rewrites scan changes what the caller
        // receives.
        return scan;
    }
    [[nodiscard]] QString desktopPath() const override { return desktop; }
    [[nodiscard]] std::optional<actions::LaunchPreset> launchPreset() const override { return launch; }
    [[nodiscard]] SessionKey sessionKey() const override { return key; }
    [[nodiscard]] pages::ReaderVersion readerVersion() const override
    {
        pages::ReaderVersion v = versionRead;
        // Whatever versionRead.versionNumber holds, it is replaced by version, so the two cannot
        // disagree.
        v.versionNumber = version;
        return v;
    }
    // This and the next three record only the name; their arguments are dropped.
    void showCardMessage(const QString&, int) override { asked.append(QStringLiteral("showCardMessage")); }
    void runPlayList() override { asked.append(QStringLiteral("runPlayList")); }
    void showFreshFirmwareConfig(bool) override { asked.append(QStringLiteral("showFreshFirmwareConfig")); }
    void resetConfigView() override { asked.append(QStringLiteral("resetConfigView")); }
    QStringList frameTexts; // put into the UDP client's fields
    void frameTextToFields(const QString& text) override
    {
        // Both the ask and its text are kept, so tests can check order in asked and content in
        // frameTexts.
        asked.append(QStringLiteral("frameTextToFields"));
        frameTexts.append(text);
    }
    void showReaderItems() override { asked.append(QStringLiteral("showReaderItems")); }
    void updateControlStates() override { asked.append(QStringLiteral("updateControlStates")); }
    void showSplash(const QString&) override { asked.append(QStringLiteral("showSplash")); }
    void closeSplash() override { asked.append(QStringLiteral("closeSplash")); }
    pages::CommandResult sendUdpFrameText(const QString&) override
    {
        asked.append(QStringLiteral("sendUdpFrameText"));
        // Always a default-constructed result, whatever text is sent.
        return {};
    }
};
