#pragma once

// Screen command 0xC1 of the readers with a display: texts, files stored on
// the reader in chunks, stored pictures shown or deleted.

#include "pages/command_body.h"
#include "pages/operation.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace readertools
{

inline constexpr quint8 kScreenInstruction = 0xC1;

// A secured command carries its data padded to even in a scrambled P3 of
// 6 + that length, so at most 248 data bytes fit the byte.
inline constexpr int kMaxSecuredData = 248;
// The text follows the display time byte and is padded to an odd length.
inline constexpr int kMaxScreenText = kMaxSecuredData - 1;
inline constexpr int kMaxStoredName = kMaxSecuredData;
inline constexpr int kMinChunk = 1;
inline constexpr int kMaxChunk = 240;
// A local file is read whole into memory; larger ones are refused.
inline constexpr qint64 kMaxScreenFile = 16 * 1024 * 1024;

// cBgColor items, in order.
enum class Background { Green = 0, Red = 1, Blue = 2 };

// 'V', 'R' or 'B'.
[[nodiscard]] quint8 BackgroundLetter(Background background);
// Colour of Edit1's text for the background, 0x00BBGGRR.
[[nodiscard]] quint32 BackgroundTextColour(Background background);

// The show-text command (bSendMsgClick).
struct ShowTextPlan {
    QString text;   // the text as sent: a blank appended when its length was even
    QString status; // "Envoi de texte à afficher sur l'ecran : "..."
    pages::CommandBody command;
};
// Empty, with error set, when the text is too long for the secured command.
[[nodiscard]] std::optional<ShowTextPlan> PlanShowText(const QString& text, Background background,
                                                       int seconds, QString* error = nullptr);

// C1 C2 'D' 00.
[[nodiscard]] pages::CommandBody FileStartCommand();
// C1 C2 'C' count + the chunk.
[[nodiscard]] pages::CommandBody FileChunkCommand(const QByteArray& chunk);
// C1 C2 'F' length + the name.
[[nodiscard]] pages::CommandBody FileEndCommand(const QByteArray& name);
// C1 C2 'S' length + the name.
[[nodiscard]] pages::CommandBody DeleteFileCommand(const QByteArray& name);
// C1 C3 seconds length + the name.
[[nodiscard]] pages::CommandBody ShowPictureCommand(const QByteArray& name, int seconds);

// A stored-file name as the reader takes it (Windows-1252 bytes); empty,
// with error set, when it is empty or longer than kMaxStoredName.
[[nodiscard]] std::optional<QByteArray> StoredName(const QString& name, QString* error = nullptr);

// The name proposed for the file on the reader when a local file is chosen:
// the folder part of the current name followed by the local file's name
// ("custom\" and "C:\img\logo.jpg" give "custom\logo.jpg").
[[nodiscard]] QString RemoteNameFor(const QString& currentRemote, const QString& localPath);

// The whole local file (LoadFileBytes); empty, with error set, when it is
// missing ("Fichier non trouvé"), empty ("Fichier vide"), or cannot be read
// ("Pas un fichier ordinaire", "Fichier trop grand (plus de 16 Mio)",
// "Fichier illisible").
[[nodiscard]] std::optional<QByteArray> LoadFileBytes(const QString& path, QString* error = nullptr);

// The file transfer: start, the chunks in file order, the end with the name.
// A failed step ends it (Failed, "Erreur survenue"); the chunks already sent
// stay on the reader and no end command follows.
class FileTransfer final : public pages::Operation
{
public:
    // Told after each chunk stored: the count so far, and whether it was the last.
    using Progress = std::function<void(int chunksDone, bool last)>;

    // file must not be empty; chunkSize is clamped to 1..240 and to the file.
    FileTransfer(QByteArray file, int chunkSize, QByteArray storedName, Progress progress = {});

    [[nodiscard]] std::optional<pages::OperationStep> next() override;
    void onResult(const pages::CommandResult& result) override;

    [[nodiscard]] int chunkSize() const { return chunk_; }
    // The progress bar's maximum: length div chunk size.
    [[nodiscard]] int progressMax() const { return static_cast<int>(length_ / chunk_); }
    // Chunks stored so far.
    [[nodiscard]] int chunksDone() const { return chunksDone_; }
    // The last step was the end command and it succeeded.
    [[nodiscard]] bool stored() const { return state() == State::Done; }

private:
    enum class Phase { Start, Chunks, End, Over };

    QByteArray file_;
    qsizetype length_;
    int chunk_;
    QByteArray name_;
    Progress progress_;
    Phase phase_ = Phase::Start;
    qsizetype offset_ = 0;
    int chunksDone_ = 0;
};

} // namespace readertools
