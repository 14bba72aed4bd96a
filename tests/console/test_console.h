#pragma once

// What the window tests share: a module that touches no device, and the
// start-up run at once.

#include "console_app.h"
#include "test_time.h"

#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/serial_catalogue.h"

#include "platform/prompter.h"
#include "platform/pump_wait.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <memory>

// Fake ping, the given HID backend (a fake one by default), and a serial
// catalogue of no ports whose pointer is handed back for tests to register ptys.
inline Tdm01::Services FakeServices(platform::SerialCatalogue** catalogue = nullptr,
                                    std::unique_ptr<platform::HidBackend> hid = {})
{
    Tdm01::Services s;
    s.pinger = std::make_unique<platform::FakePinger>();
    s.hid = hid ? std::move(hid) : std::make_unique<platform::FakeHidBackend>();
    s.catalogue = std::make_unique<platform::SerialCatalogue>(nullptr, [] { return QStringList(); });
    if (catalogue)
        *catalogue = s.catalogue.get();
    return s;
}

// A serial port registered quietly: an arrival would check "COMs" and start
// a discovery of its own. Returns its COM number.
inline int RegisterPortQuietly(platform::SerialCatalogue& catalogue, const QString& path)
{
    const QSignalBlocker quiet(&catalogue);
    return catalogue.addExtraPath(path);
}

// A memo's text with the lines of this pass of the event loop in.
inline QString MemoText(TfPrincipale& w, const QPlainTextEdit* memo)
{
    w.FlushMemos();
    return memo->toPlainText();
}

// The start-up at once (its timer would run it 333 ms later).
inline void StartNow(TfPrincipale& w)
{
    w.Timer1.stop();
    w.StartApplication();
}

// A console with no start-up (nothing looks at the machine's network) and
// plain frames ("Resynchro auto" off), asking `prompter`.
inline std::unique_ptr<ConsoleApp> StartQuietConsole(platform::Prompter& prompter)
{
    auto app = StartConsole(FakeServices());
    TfPrincipale& w = *app->window;
    w.Timer1.stop();
    w.TimerSRV.stop();
    w.Prompter = &prompter;
    if (auto* synchro = w.findChild<QCheckBox*>(QStringLiteral("cbSynchro")))
        synchro->setChecked(false);
    return app;
}

// A console started with one USB reader ("Q6 USB") bound and in use; hid is
// its fake backend. No app when the reader was not bound in time.
struct UsbConsole {
    std::unique_ptr<ConsoleApp> app;
    platform::FakeHidBackend* hid = nullptr;
};
inline UsbConsole StartWithUsbReader(platform::Prompter& prompter)
{
    auto owned = std::make_unique<platform::FakeHidBackend>();
    platform::FakeHidBackend* hid = owned.get();
    hid->devices = {{"hid-1", 0xC016, 0x0001, "Orvan", "Q6 USB", "1"}};
    auto app = StartConsole(FakeServices(nullptr, std::move(owned)));
    TfPrincipale& w = *app->window;
    Tdm01& dm = *app->dm01;
    w.Prompter = &prompter;
    StartNow(w);
    if (auto* usb = w.findChild<QCheckBox*>(QStringLiteral("cbUSB"))) {
        const QSignalBlocker quiet(usb);
        usb->setChecked(true);
    }
    dm.usbListing().SetUsbActive(true);
    if (platform::PumpWait::wait(TestMs(3000), [&] { return dm.usbListing().UsbReaderBound(); }) !=
        platform::PumpWait::Result::Done)
        return {};
    w.session().CurrentReader.Link = kLinkUsb;
    return {std::move(app), hid};
}
