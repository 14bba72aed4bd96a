#pragma once
// Little-endian fixtures of the container tests.
#include <QByteArray>
#include <QtEndian>

inline QByteArray int32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Header of an 8-bit mono WAVE file of `samples` bytes, up to its data chunk's size.
inline QByteArray WaveHeader(qint32 samples)
{
    QByteArray w = "RIFF" + int32(36 + samples) + "WAVE" + "fmt " + int32(16);
    w += QByteArray::fromHex("0100"
                             "0100"
                             "401f0000"
                             "401f0000"
                             "0100"
                             "0800");
    return w + "data" + int32(samples);
}
