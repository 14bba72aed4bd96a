#pragma once

// What the window tests share: a module that touches no device, and the
// start-up run at once.

#include "console_app.h"

#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/serial_catalogue.h"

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
