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
