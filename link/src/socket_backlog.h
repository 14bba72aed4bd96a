#pragma once

#include <QAbstractSocket>

// Whether the peer of a connected socket has closed its side while more
// than `most` of its bytes still wait, in the socket and in the system: the
// backlog of a closed link, dropped rather than worked through (a reader's
// last words, fewer, are still read).
[[nodiscard]] bool PeerClosedWithBacklog(const QAbstractSocket& socket, qint64 most);

// Whether the system holds something to read on `fd` (bytes, or the end).
[[nodiscard]] bool Readable(int fd);

// Bytes the system holds to read on `fd` (a socket or a terminal); 0 when it
// cannot tell.
[[nodiscard]] qint64 BytesWaiting(int fd);
