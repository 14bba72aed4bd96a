#pragma once

#include "link/link.h"

#include "platform/hid_backend.h"

#include <QString>

// The reader's USB HID device, over the HID backend. A frame goes out in
// output reports (report id 0, frame bytes, 0xFF filling); what comes in has
// its 0xFF filling removed.
class HidLink final : public Link
{
    Q_OBJECT
public:
    explicit HidLink(platform::HidBackend& backend, QObject* parent = nullptr);
    ~HidLink() override;

    void setPath(const QString& path) { path_ = path; }
    [[nodiscard]] QString path() const { return path_; }

    bool open() override;
    void close() override;
    [[nodiscard]] bool isOpen() const override { return open_; }
    // Writes one output report; the bytes written or -1.
    qint64 write(const QByteArray& report) override;
    void takeArrived() override;
    [[nodiscard]] qint64 heldBytes() const override { return open_ ? backend_.queuedBytes() : 0; }
    [[nodiscard]] QList<QByteArray> packets(const QByteArray& frame) const override
    {
        return Reports(frame, outputReportLength());
    }
    [[nodiscard]] int outputReportLength() const { return open_ ? backend_.outputReportLength() : 0; }

    // Output reports for a frame: report id 0, reportLength - 1 frame bytes,
    // 0xFF filling. Empty when the length leaves no room for frame bytes.
    [[nodiscard]] static QList<QByteArray> Reports(const QByteArray& frame, int reportLength);

private:
    platform::HidBackend& backend_;
    QString path_;
    bool open_ = false;
};
