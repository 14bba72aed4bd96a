/*
 * Builds the command bodies for the reader's screen under kScreenInstruction. p1 0xC1 shows a
 * text, 0xC2 with the letters D, C, F or S handles file start, chunk, end and delete, and 0xC3
 * shows a stored picture. It also checks texts, stored names and local files before anything is
 * sent. FileTransfer is an operation that a CommandSender drives: next gives the body for the
 * current phase, and onResult moves on from start to chunks, then end, then over. onResult fails
 * the transfer on a failed reply after the start.
 */
#include "readertools/screen_commands.h"

#include "platform/codepage.h"
#include "platform/small_file.h"

#include <QFileInfo>

namespace readertools
{

namespace
{

// p3 carries the data length cast to quint8.
pages::CommandBody Screen(quint8 p1, quint8 p2, const QByteArray& data)
{
    pages::CommandBody c;
    c.ins = kScreenInstruction;
    c.p1 = p1;
    c.p2 = p2;
    c.p3 = static_cast<quint8>(data.size());
    c.data = data;
    return c;
}

// error may be null, in which case the text is dropped.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

// Green, and any value the switch does not list, gives 'V'.
quint8 BackgroundLetter(Background background)
{
    switch (background) {
    case Background::Red:
        return 'R';
    case Background::Blue:
        return 'B';
    case Background::Green:
        break;
    }
    return 'V';
}

// Colours are 0xBBGGRR. Red is 0x0000FF with red in the low byte, and Blue is 0x800000 with 0x80
// in the blue byte.
quint32 BackgroundTextColour(Background background)
{
    switch (background) {
    case Background::Red:
        return 0x0000FF;
    case Background::Blue:
        return 0x800000;
    case Background::Green:
        break;
    }
    return 0x008000;
}

std::optional<ShowTextPlan> PlanShowText(const QString& text, Background background, int seconds,
                                         QString* error)
{
    ShowTextPlan plan;
    plan.text = text;
    // An even-length text gets a trailing space, so the sent text always has odd length: "abcd"
    // (4) becomes "abcd " (5). The length limit is checked on the padded text.
    if (plan.text.size() % 2 == 0)
        plan.text += QLatin1Char(' ');
    if (plan.text.size() > kMaxScreenText) {
        SetError(error, QStringLiteral("Texte trop long (%1 caractères au plus)").arg(kMaxScreenText));
        return std::nullopt;
    }
    // The status line quotes the text as typed, without the padding.
    plan.status = QStringLiteral("Envoi de texte à afficher sur l'ecran : \"%1\"").arg(text);
    // The data is one byte of seconds, clamped to 0..255 (300 gives 255, -5 gives 0), followed by
    // the text in Windows-1252.
    const QByteArray data =
        QByteArray(1, static_cast<char>(qBound(0, seconds, 255))) + platform::toWin1252(plan.text);
    plan.command = Screen(0xC1, BackgroundLetter(background), data);
    // p3 counts only the text bytes, not the seconds byte. For "abcde" the data is 6 bytes and p3
    // is 5.
    plan.command.p3 = static_cast<quint8>(data.size() - 1);
    return plan;
}

pages::CommandBody FileStartCommand()
{
    return Screen(0xC2, 'D', {});
}

pages::CommandBody FileChunkCommand(const QByteArray& chunk)
{
    return Screen(0xC2, 'C', chunk);
}

pages::CommandBody FileEndCommand(const QByteArray& name)
{
    return Screen(0xC2, 'F', name);
}

pages::CommandBody DeleteFileCommand(const QByteArray& name)
{
    return Screen(0xC2, 'S', name);
}

// The seconds ride in p2, clamped to 0..255, and the name is the data.
pages::CommandBody ShowPictureCommand(const QByteArray& name, int seconds)
{
    return Screen(0xC3, static_cast<quint8>(qBound(0, seconds, 255)), name);
}

// The limit applies to the Windows-1252 bytes, not to the QString length. An empty result is
// refused.
std::optional<QByteArray> StoredName(const QString& name, QString* error)
{
    const QByteArray bytes = platform::toWin1252(name);
    if (bytes.isEmpty()) {
        SetError(error, QStringLiteral("Nom de fichier vide"));
        return std::nullopt;
    }
    if (bytes.size() > kMaxStoredName) {
        SetError(error,
                 QStringLiteral("Nom de fichier trop long (%1 caractères au plus)").arg(kMaxStoredName));
        return std::nullopt;
    }
    return bytes;
}

QString RemoteNameFor(const QString& currentRemote, const QString& localPath)
{
    // The folder of the current remote name, up to and including its last backslash, is kept and
    // the local file name is put after it. For "img\old.bmp" and "C:/pics/logo.bmp" the result is
    // "img\logo.bmp". With no backslash, only the file name remains.
    const qsizetype slash = currentRemote.lastIndexOf(QLatin1Char('\\'));
    const QString folder = slash >= 0 ? currentRemote.left(slash + 1) : QString();
    // The chosen path may use either separator.
    QString file = localPath;
    // The later of the two separators wins. When neither is present cut is -1 and the whole path
    // is kept.
    const qsizetype cut = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0)
        file = file.mid(cut + 1);
    return folder + file;
}

std::optional<QByteArray> LoadFileBytes(const QString& path, QString* error)
{
    // Opened without blocking and checked on the open file: a pipe or a
    // device put in its place is never read nor waited for.
    platform::SmallFileStatus status = platform::SmallFileStatus::Missing;
    // An empty path is not read at all, and its status stays Missing.
    std::optional<QByteArray> bytes =
        path.isEmpty() ? std::nullopt : platform::ReadSmallFile(path, kMaxScreenFile, &status);
    if (!bytes) {
        // Only a missing file is "not found"; otherwise the reason.
        QString why = status == platform::SmallFileStatus::Missing
                          ? QStringLiteral("Fichier non trouvé")
                          : platform::SmallFileRefusal(status, kMaxScreenFile);
        why[0] = why[0].toUpper();
        SetError(error, why);
        return std::nullopt;
    }
    // A file that was read but holds no bytes is refused too.
    if (bytes->isEmpty()) {
        SetError(error, QStringLiteral("Fichier vide"));
        return std::nullopt;
    }
    return bytes;
}

// The chunk size is clamped to kMinChunk..kMaxChunk. length_ keeps the file size, because file_ is
// cleared once the last chunk is through.
FileTransfer::FileTransfer(QByteArray file, int chunkSize, QByteArray storedName, Progress progress)
    : file_(std::move(file)), length_(file_.size()), chunk_(qBound(kMinChunk, chunkSize, kMaxChunk)),
      name_(std::move(storedName)), progress_(std::move(progress))
{
    // An empty file fails at once, so next gives no step.
    if (file_.isEmpty()) {
        fail(QStringLiteral("Fichier vide"));
        return;
    }
    // A file shorter than a chunk goes out in one.
    if (file_.size() < chunk_)
        chunk_ = static_cast<int>(file_.size());
}

std::optional<pages::OperationStep> FileTransfer::next()
{
    // A failed or finished transfer gives no more steps.
    if (state() == State::Failed || state() == State::Done)
        return std::nullopt;
    start();
    switch (phase_) {
    case Phase::Start:
        return pages::OperationStep{FileStartCommand()};
    case Phase::Chunks:
        // Each chunk is chunk_ bytes from offset_, and mid shortens the last one. With 10 bytes
        // and a chunk of 4, the sends are bytes 0-3, 4-7 and 8-9.
        return pages::OperationStep{FileChunkCommand(file_.mid(offset_, chunk_))};
    case Phase::End:
        return pages::OperationStep{FileEndCommand(name_)};
    case Phase::Over:
        break;
    }
    return std::nullopt;
}

void FileTransfer::onResult(const pages::CommandResult& result)
{
    // The start command is not judged: the readiness beep proved the reader.
    if (!result.ok && phase_ != Phase::Start) {
        // Over is set before fail, so next gives nothing more.
        phase_ = Phase::Over;
        fail(QStringLiteral("Erreur survenue"));
        return;
    }
    switch (phase_) {
    case Phase::Start:
        phase_ = Phase::Chunks;
        break;
    case Phase::Chunks:
        // The offset moves by a whole chunk even after a short last chunk. The >= test still ends
        // the phase: 8+4=12 >= 10.
        offset_ += chunk_;
        ++chunksDone_;
        if (offset_ >= file_.size()) {
            phase_ = Phase::End;
            file_.clear();
        }
        // The progress callback gets the number of chunks done and whether that chunk was the last
        // one.
        if (progress_)
            progress_(chunksDone_, phase_ == Phase::End);
        break;
    case Phase::End:
        phase_ = Phase::Over;
        // The reply to the end command, which carries the stored name, is what finishes the
        // transfer.
        finish();
        break;
    case Phase::Over:
        break;
    }
}

} // namespace readertools
