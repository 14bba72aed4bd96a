#pragma once
// The skin file: a signed 32-bit unpacked size followed by the compressed
// container of named entries (the element bitmaps and the description).
#include "skin/lzh.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform
{
class Prompter;
}

namespace skin
{

// Most names a container may hold.
inline constexpr int kSkinMaxEntries = 1001;
// Most bytes a skin file may hold: its size word and a packed stream taken
// to be no larger than the most it may unpack to (kLzhMaxUnpacked).
inline constexpr qint64 kMaxSkinFileBytes = 4 + kLzhMaxUnpacked;

// Bytes of the version block that follows the 16-byte container header, or
// -1 for a version this reader does not know.
[[nodiscard]] int SkinVersionBlockSize(qint32 version);

struct SkinHeader {
    qint32 version = 0;
    qint32 nameListLength = 0;
    qint32 reserved1 = 0;
    qint32 reserved2 = 0;
};

class TSkinReader
{
public:
    // Where the refusal of an unknown container version is shown; without
    // one it goes to the log only.
    void SetPrompter(platform::Prompter* prompter) { prompter_ = prompter; }

    // Unpacks the skin file and reads its container. False, with no entries
    // held, when the stream does not decode or the container is not one of
    // the known versions (said to the user through the prompter) or is
    // inconsistent (names, sizes and data).
    [[nodiscard]] bool LoadFromStream(const QByteArray& skinFile);
    // Reads an unpacked container, with the same checks.
    [[nodiscard]] bool LoadFromContainer(const QByteArray& container);

    // Decodes the skin file into `container`, input bytes missing past the
    // end of the stream read as 0. False when the announced size is refused.
    [[nodiscard]] static bool Unpack(const QByteArray& skinFile, QByteArray& container);

    // The bytes of the entry of that name (compared lower-cased), empty when
    // there is none.
    [[nodiscard]] QByteArray ExtractEntry(const QString& name) const;
    // The first entry whose name contains `text` (as given); its name goes
    // to `name`, which is left alone when nothing matches.
    [[nodiscard]] QByteArray ExtractEntryContaining(const QString& text, QString& name) const;

    [[nodiscard]] const QStringList& names() const { return names_; }
    [[nodiscard]] int count() const { return static_cast<int>(names_.size()); }
    [[nodiscard]] const QList<qint32>& sizes() const { return sizes_; }
    [[nodiscard]] const SkinHeader& header() const { return header_; }
    [[nodiscard]] const QByteArray& data() const { return data_; }

private:
    [[nodiscard]] QByteArray entryAt(qsizetype index) const;
    void clear();

    QStringList names_;
    QList<qint32> sizes_;
    QList<qint64> offsets_;
    QByteArray data_;
    SkinHeader header_;
    platform::Prompter* prompter_ = nullptr;
};

} // namespace skin
