// Log and status lines, desktop alerts, the pause and the idle processing.
#include "tfprincipale.h"

#include "dispatch_host.h"
#include "log_file.h"
#include "memo_batch.h"
#include "ui_tfprincipale.h"

#include "link/tdm01.h"

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/desktop_alert.h"
#include "platform/pump_wait.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>

// Example: 09:05:07.042 gives "09:05:07`042", which is 2+1+2+1+2+1+3 = 12 characters. Each field
// is padded with leading zeros to its width.
QString TfPrincipale::LogTimeStamp(const QTime& t)
{
    // hh:mm:ss`zzz, written in place: every log line has one.
    QString stamp(12, Qt::Uninitialized);
    QChar* out = stamp.data();
    // Fills width digits from the right, dividing by ten each time, then moves out past them.
    const auto digits = [&out](int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
        out += width;
    };
    digits(t.hour(), 2);
    *out++ = u':';
    digits(t.minute(), 2);
    *out++ = u':';
    digits(t.second(), 2);
    *out++ = u'`';
    digits(t.msec(), 3);
    return stamp;
}

QString TfPrincipale::NewLogFileName(const QTime& t)
{
    // Example: 14:03:09 gives "log140309.txt".
    return QStringLiteral("log%1%2%3.txt")
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QString TfPrincipale::DefaultLogFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(base).filePath(QStringLiteral("log")) + QLatin1Char('/');
}

// Raw lines go only to the debug memo, unstamped and with carriage returns shown as "\r". Stamped
// lines also go to the TCP log while the TCP server has a connection, and to EchoMemo when one is
// set.
void TfPrincipale::LogDebug(const QString& text, bool raw)
{
    if (raw) {
        QString line = text;
        line.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
        appendMemo(ui->MemoDebug, line);
    } else {
        const QString stamped = LogTimeStamp(platform::LocalTimeNow()) + QLatin1Char(' ') + text;
        appendMemo(ui->MemoDebug, stamped);
        if (dm01_ && dm01_->servers().TcpServerActive() && dm01_->servers().TcpServerConnectionCount() > 0)
            appendMemo(ui->mLogTCP, stamped);
        if (EchoMemo)
            appendMemo(EchoMemo, stamped);
    }
    // Only raises a flag; the idle routine does the work.
    scheduleIdle();
}

void TfPrincipale::ShowStatus(const QString& text)
{
    appendMemo(ui->MainMemo, text);
    if (EchoMemo)
        appendMemo(EchoMemo, text);
    scheduleIdle();
}

void TfPrincipale::ShowDesktopAlert(const QString& header, const QString& text, quint32 colour, int seconds,
                                    int position, qint64 count)
{
    (void)platform::ShowDesktopAlert(this, header, text, colour, seconds, position, count);
}

void TfPrincipale::Delay(int ms)
{
    if (ms <= 0)
        return;
    (void)pause_.wait(ms);
}

void TfPrincipale::scheduleIdle()
{
    idlePending_ = true;
}

bool TfPrincipale::trimMemo(QPlainTextEdit* memo, const MemoBound& bound)
{
    QTextDocument* doc = memo->document();
    // Nothing is trimmed while both the line count and the character count are within their
    // limits.
    if (doc->blockCount() <= bound.mostLines && doc->characterCount() <= bound.mostChars)
        return false;
    keepLastLines(memo, bound.keptLines, bound.keptChars);
    return true;
}

void TfPrincipale::keepLastLines(QPlainTextEdit* memo, int keep, qsizetype keptChars)
{
    QTextDocument* doc = memo->document();
    const int blocks = doc->blockCount();
    int drop = std::max(0, blocks - keep);
    // Then the first line from which the rest fits the kept characters (the
    // last one at least): the characters kept fall as the first line moves on.
    const qsizetype total = doc->characterCount();
    const auto keptFrom = [&](int block) { return total - doc->findBlockByNumber(block).position(); };
    // Binary search for the first block from which the remaining characters fit keptChars; that
    // count only falls as the block moves on. high starts at the last block, so the last line is
    // kept even if it alone is too long. Example: 10 blocks and keep 8 give drop 2; if 900
    // characters remain from block 2 and keptChars is 500, blocks 3 to 9 are searched.
    if (keptFrom(drop) > keptChars) {
        int low = drop + 1;
        int high = blocks - 1;
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (keptFrom(mid) > keptChars)
                low = mid + 1;
            else
                high = mid;
        }
        drop = low;
    }
    if (drop <= 0)
        return;
    // Repainting is held off while the leading lines are removed in one selection.
    memo->setUpdatesEnabled(false);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::Start);
    c.setPosition(doc->findBlockByNumber(drop).position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    memo->setUpdatesEnabled(true);
}

void TfPrincipale::appendMemo(QPlainTextEdit* memo, const QString& line)
{
    // The batch is created on the first append; each flush trims the memos at once and flags the
    // idle routine to save.
    if (!memoBatch_) {
        memoBatch_ = new MemoBatch(this);
        // The memos stay within their bounds at once, whether or not the
        // event loop ever gets idle; the idle routine saves what was appended.
        connect(memoBatch_, &MemoBatch::flushed, this, [this] {
            trimMemos();
            scheduleIdle();
        });
    }
    // A longer line is cut to kMostLineChars characters, followed by " ...(N car.)", where N is
    // its full length.
    if (line.size() <= kMostLineChars) {
        memoBatch_->append(memo, line);
        return;
    }
    memoBatch_->append(memo, line.left(kMostLineChars) + QStringLiteral(" ...(") +
                                 QString::number(line.size()) + QStringLiteral(" car.)"));
}

void TfPrincipale::FlushMemos()
{
    if (memoBatch_)
        memoBatch_->flush();
}

void TfPrincipale::IdleWork()
{
    // Pending memo lines are flushed first, so the dispatch, the trimming and the saving all see
    // them.
    FlushMemos();
    idleTasks();
}

void TfPrincipale::appendMainMemoLine(const QString& line)
{
    appendMemo(ui->MainMemo, line);
    scheduleIdle();
}

void TfPrincipale::idleTasks()
{
    if (dispatchHost_)
        dispatchHost_->dispatchAtIdle();

    // After the debug memo is trimmed, the log goes to a new file named after the current time,
    // and the previous file keeps what it had.
    if (trimMemo(ui->MemoDebug, kDebugBound))
        session_->LogFileName = NewLogFileName(QTime::currentTime());

    // The log is saved when cbSave is checked and TestRwState is 0, or whenever TestRwState is 1,
    // whatever the box says.
    if ((ui->cbSave->isChecked() && session_->TestRwState == 0) || session_->TestRwState == 1)
        saveLog();

    trimMemos();
}

void TfPrincipale::trimMemos()
{
    if (trimMemo(ui->MemoDebug, kDebugBound))
        session_->LogFileName = NewLogFileName(QTime::currentTime());
    (void)trimMemo(ui->MainMemo, kMainBound);
    // The copies of the log are kept as short as the log itself.
    for (QPlainTextEdit* copy : {ui->mLogTCP, ui->mmoBle, ui->mmoDegrade})
        (void)trimMemo(copy, kDebugBound);
}

void TfPrincipale::saveLog()
{
    if (!logFile_)
        logFile_ = new LogFile(ui->MemoDebug->document(), this);
    // Nothing is written when the memo has not changed since the last save that went through.
    if (!logFile_->changed())
        return;
    // A folder of the user's own, closed to others; the file grows by what
    // the log gained. A failure, at whichever step, is told once, until a
    // save goes through again.
    const QString path = QDir(session_->TempFolder).filePath(session_->LogFileName);
    const platform::FileWrite folder = platform::MakeFolder(session_->TempFolder);
    const bool saved = folder && logFile_->save(path);
    if (!saved && !logSaveFailed_)
        ShowStatus(QStringLiteral("Impossible d'enregistrer le log \"%1\" : %2")
                       .arg(path, folder ? logFile_->error() : folder.error));
    // A save that goes through clears the flag, so the next failure is reported again.
    logSaveFailed_ = !saved;
}
