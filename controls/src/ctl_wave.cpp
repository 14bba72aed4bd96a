/*
 * Holds one wave sound as optional bytes and moves it between files, streams and the library's
 * entry format. Every loading path ends in adopt or SetWaveData. adopt checks the bytes with
 * CheckWaveData and throws rather than store bad data. SetWaveData stops a playing sound before
 * replacing existing data and then notifies the change. Entries are written either as a sized
 * block or compressed, and ReadEntry must be told which form was used.
 */
#include "controls/ctl_wave.h"

#include "platform/safe_file.h"

#include <QBuffer>
#include <QFile>

using namespace ctl;

TCTLWave::TCTLWave(QObject* owner) : TCTLObject(owner) {}

TCTLWave::TCTLWave(const QString& fileName, QObject* owner) : TCTLObject(owner)
{
    LoadFromFile(fileName);
}

// StopSound runs only when data was present, but NotifyChange runs on every call, even when the
// value is the same.
void TCTLWave::SetWaveData(std::optional<QByteArray> data)
{
    if (data_)
        StopSound();
    data_ = std::move(data);
    NotifyChange();
}

void TCTLWave::LoadWaveData(qint64 count, QIODevice& dev)
{
    // An empty device clears the sound before count is checked at all.
    if (dev.size() == 0) {
        SetWaveData(std::nullopt);
        return;
    }
    // count must fit in what is left to read. A negative or oversized count throws before any byte
    // is read.
    if (count < 0 || count > BytesLeft(dev))
        throw ECTLStreamError(QStringLiteral("Taille de son incorrecte"));
    // A file device lends its name to the error message; any other device gives an empty name.
    const auto* file = qobject_cast<const QFile*>(&dev);
    adopt(ReadBytes(dev, count), file ? file->fileName() : QString());
}

void TCTLWave::adopt(const QByteArray& data, const QString& source)
{
    // Invalid bytes throw and leave the current data as it was.
    if (!CheckWaveData(data))
        throw EInvalidWave(QStringLiteral("TCTLWave: ") + CannotOpenText(source));
    SetWaveData(data);
}

void TCTLWave::LoadFromStream(QIODevice& dev)
{
    LoadWaveData(BytesLeft(dev), dev);
}

void TCTLWave::LoadFromFile(const QString& fileName)
{
    // An empty read result clears the sound instead of being checked as a wave.
    const QByteArray data = ReadBoundedFile(fileName, kMaxWaveFileBytes);
    if (data.isEmpty())
        SetWaveData(std::nullopt);
    else
        adopt(data, fileName);
}

void TCTLWave::SaveToStream(QIODevice& dev)
{
    if (!data_) {
        data_ = QByteArray();
        return;
    }
    WriteBytes(dev, *data_);
}

void TCTLWave::SaveToFile(const QString& fileName)
{
    // The whole content is built in memory so SaveFileSafely receives it in one call. A failed
    // save throws ECTLFileError carrying the reported error.
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    SaveToStream(bytes);
    const platform::FileWrite saved = platform::SaveFileSafely(fileName, bytes.data());
    if (!saved)
        throw ECTLFileError(CannotSaveText(fileName, saved.error));
}

void TCTLWave::ReadWaveData(QIODevice& dev)
{
    // The entry starts with a 32-bit count, which LoadWaveData then checks against the bytes that
    // remain.
    const qint32 count = ReadInt32(dev);
    LoadWaveData(count, dev);
}

void TCTLWave::WriteWaveData(QIODevice& dev) const
{
    WriteSizedEntry(dev, Data());
}

void TCTLWave::ReadEntry(QIODevice& dev, bool compressed)
{
    if (!compressed) {
        ReadWaveData(dev);
        return;
    }
    // A compressed entry has no count prefix. It is decompressed whole and every decoded byte is
    // taken as wave data.
    QBuffer decoded;
    decoded.setData(DecompressFromStream(dev));
    decoded.open(QIODevice::ReadOnly);
    LoadFromStream(decoded);
}

void TCTLWave::WriteEntry(QIODevice& dev, bool compressed) const
{
    if (compressed)
        CompressToStream(Data(), dev);
    else
        WriteWaveData(dev);
}

void TCTLWave::Assign(const TCTLWave* source)
{
    // Assigning an object to itself does nothing, and a null source clears the sound.
    if (source == this)
        return;
    SetWaveData(source ? source->data_ : std::nullopt);
}

bool TCTLWave::Assign(const TCTLObject& source)
{
    const auto* other = qobject_cast<const TCTLWave*>(&source);
    // Objects of other types go to the base class, and its result is returned.
    if (!other)
        return TCTLObject::Assign(source);
    Assign(other);
    return true;
}

TCTLWaveHeader TCTLWave::Header() const
{
    TCTLWaveHeader h;
    // A failed check and an ECTLDataError both give a default-constructed header, so callers
    // cannot tell an empty sound from a bad one.
    try {
        if (!CheckWaveData(Data(), &h))
            return {};
    } catch (const ECTLDataError&) {
        return {};
    }
    return h;
}
