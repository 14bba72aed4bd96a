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

    // The routine's result once its frames have run: true when every frame it
    // sent succeeded; with nothing sent, the previous command's ReplyOk; false
    // when refused.
    [[nodiscard]] bool result(const QList<bool>& replies, bool previousReplyOk) const;
};

// The memo is trimmed; a memo beginning with "FFFF" as typed (or `clear`) empties it and
// erases the reader's list. The centre characters must be a multiple of four,
// else the whole list is refused; each line of exactly four hex digits gives
// two bytes ("0102": 01 02), other lines are skipped.
[[nodiscard]] CentreListPlan WriteCentreList(const QString& memoText, bool clear);

} // namespace pages
