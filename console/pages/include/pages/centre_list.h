#pragma once

#include "pages/config_writes.h"
#include "pages/log_lines.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pages
{

inline constexpr int kMaxCentres = 127; // P3 counts the data bytes in one byte

// WriteCentreList as a plan: what the memo becomes, and the frames to send.
struct CentreListPlan {
    bool refused = false;
    QString error;          // status and debug line of a refused list; nothing is sent
    QString memoText;       // mCentres after the call (trimmed, or emptied)
    QByteArray data;        // the centre bytes (eData, colon hex)
    LogLines lines;         // "-write centers:\"...\""
    QList<WriteStep> steps; // the centres frame, then the erase frame when clearing

    // The routine's own result once its frames have run: true when every frame
    // it sent succeeded, also when it had nothing to send; false when refused.
    [[nodiscard]] bool result(const QList<bool>& replies) const;
};

// The memo is trimmed; a memo beginning with "FFFF" (or `clear`) empties it and
// erases the reader's list. Every non-empty line must be exactly four hex
// digits, "0102" giving the bytes 01 02; anything else refuses the whole list.
[[nodiscard]] CentreListPlan WriteCentreList(const QString& memoText, bool clear);

} // namespace pages
