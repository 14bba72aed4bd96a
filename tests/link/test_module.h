#pragma once

// A communication module wired to fakes only: recorder console listening to
// it, recorded pauses, scripted pinger, fake HID backend, a serial catalogue
// that lists nothing by itself.
#include "fake_console.h"

#include "link/frame_codec.h"
#include "link/tdm01.h"

#include "platform/clock.h"
#include "platform/fake_hid_backend.h"
#include "platform/pinger.h"
#include "platform/serial_catalogue.h"

#include <memory>

struct TestModule {
    FakeConsole console;
    FakeReplies replies;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(1000);
    FakePause* pause = nullptr;
    platform::FakePinger* pinger = nullptr;
    platform::FakeHidBackend* hid = nullptr;
    platform::SerialCatalogue* catalogue = nullptr;
    std::unique_ptr<Tdm01> dm;

    // hidBackend: another HID bus in place of the fake one (hid stays null).
    explicit TestModule(std::unique_ptr<platform::HidBackend> hidBackend = {})
    {
        Tdm01::Services s;
        s.clock = clock;
        auto p = std::make_unique<platform::FakePinger>();
        pinger = p.get();
        s.pinger = std::move(p);
        if (hidBackend) {
            s.hid = std::move(hidBackend);
        } else {
            auto h = std::make_unique<platform::FakeHidBackend>();
            hid = h.get();
            s.hid = std::move(h);
        }
        auto c = std::make_unique<platform::SerialCatalogue>(nullptr, [] { return QStringList(); });
        catalogue = c.get();
        s.catalogue = std::move(c);
        auto w = std::make_unique<FakePause>();
        pause = w.get();
        s.pause = std::move(w);
        dm = std::make_unique<Tdm01>(console, std::move(s));
        console.listen(*dm);
        dm->setReplySink(&replies);
    }
};

// Reply frame on the wire: FD reader ins n data status checksum, escaped.
inline QByteArray Reply(quint8 reader, quint8 ins, const QByteArray& data, quint8 status)
{
    QByteArray body;
    body.append(char(reader)).append(char(ins)).append(char(data.size())).append(data).append(char(status));
    return BuildFrame(body);
}

// The same reply unescaped (what the receive routine queues when it passes unchanged).
inline QByteArray PlainReply(quint8 reader, quint8 ins, const QByteArray& data, quint8 status)
{
    return UnescapeFrame(Reply(reader, ins, data, status));
}

inline QByteArray Bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(static_cast<char>(x));
    return b;
}
