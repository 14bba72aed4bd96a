#pragma once

#include "controls/ctl_container.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QIODevice;

// Sound data (a WAVE file in memory). Sounds are not played here: stopping
// or replacing a sound has nothing to stop.
class TCTLWave : public TCTLObject
{
    Q_OBJECT

public:
    explicit TCTLWave(QObject* owner = nullptr);
    // Loads the file (LoadFromFile).
    TCTLWave(const QString& fileName, QObject* owner = nullptr);

    [[nodiscard]] bool HasData() const { return data_.has_value(); }
    [[nodiscard]] bool IsEmpty() const { return !data_ || data_->isEmpty(); }
    [[nodiscard]] QByteArray Data() const { return data_.value_or(QByteArray()); }
    // Adopts the data (nullopt clears the wave) and notifies.
    void SetWaveData(std::optional<QByteArray> data);
    // Reads count bytes: a device of size 0 clears the wave; data that is
    // not a WAVE file throws EInvalidWave and leaves the wave as it was.
    void LoadWaveData(qint64 count, QIODevice& dev);
    void LoadFromStream(QIODevice& dev);
    // As LoadWaveData with the whole file; a file that is not a regular file
    // of at most kMaxWaveFileBytes throws ECTLFileError without being read
    // (opened without blocking).
    void LoadFromFile(const QString& fileName);
    // The wave's bytes, without a count.
    void SaveToStream(QIODevice& dev);
    void SaveToFile(const QString& fileName);
    // Sized (int32 count and bytes) and compressed forms of the data.
    void ReadWaveData(QIODevice& dev);
    void WriteWaveData(QIODevice& dev) const;
    void ReadEntry(QIODevice& dev, bool compressed);
    void WriteEntry(QIODevice& dev, bool compressed) const;
    // Copies another wave's data; nullptr clears.
    void Assign(const TCTLWave* source);
    bool Assign(const TCTLObject& source) override;
    // Playing is not supported here; nothing to stop.
    void StopSound() {}
    // Summary of the header (zeros when the data is not a WAVE file).
    [[nodiscard]] TCTLWaveHeader Header() const;

private:
    // Adopts WAVE data; anything else throws EInvalidWave naming the source.
    void adopt(const QByteArray& data, const QString& source);

    std::optional<QByteArray> data_;
};
