// USB HID link.
#include "link/hid_link.h"

HidLink::HidLink(platform::HidBackend& backend, QObject* parent) : Link(parent), backend_(backend)
{
    connect(&backend_, &platform::HidBackend::reportReceived, this, [this](const QByteArray& report) {
        if (!open_)
            return;
        // The count covers the whole report. Bytes equal to 0xFF, the value Reports pads with, are
        // then dropped before the rest is passed on.
        countTaken(report.size());
        QByteArray chunk;
        chunk.reserve(report.size());
        for (char c : report)
            if (static_cast<quint8>(c) != 0xFF)
                chunk.append(c);
        emit bytesArrived(chunk);
    });
}

HidLink::~HidLink()
{
    QObject::disconnect(&backend_, nullptr, this, nullptr);
}

bool HidLink::open()
{
    // Opening closes any open path first, so listeners see Closed before Open. An empty path or a
    // failed backend open leaves the link closed.
    close();
    if (path_.isEmpty() || !backend_.open(path_))
        return false;
    open_ = true;
    emit stateChanged(State::Open);
    return true;
}

void HidLink::close()
{
    if (!open_)
        return;
    open_ = false;
    backend_.close();
    emit stateChanged(State::Closed);
}

qint64 HidLink::write(const QByteArray& report)
{
    if (!open_)
        return -1;
    return backend_.writeReport(report);
}

void HidLink::takeArrived()
{
    // The reports the backend holds come through reportReceived, in order.
    if (open_)
        backend_.takeArrived();
}

QList<QByteArray> HidLink::Reports(const QByteArray& frame, int reportLength)
{
    QList<QByteArray> out;
    // Each report starts with a 0 byte, and its other reportLength - 1 bytes carry the frame, with
    // the last report padded with 0xFF. With length 65, a 100-byte frame gives two reports holding
    // 64 and 36 bytes of it; an empty frame gives none.
    const int room = reportLength - 1;
    if (room < 1)
        return out;
    for (qsizetype at = 0; at < frame.size(); at += room) {
        QByteArray report(reportLength, char(0xFF));
        report[0] = 0;
        const QByteArray piece = frame.mid(at, room);
        report.replace(1, piece.size(), piece);
        out.append(report);
    }
    return out;
}
