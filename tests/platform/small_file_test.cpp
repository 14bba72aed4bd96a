// Small outside files read or opened within a bound: what is refused, why it
// is said, and that a small file under a large bound takes only its own size.
#include "platform/small_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "alloc_probe.h"
#include "hostile_files.h"

using platform::SmallFileStatus;

namespace
{

// Bounds at or above a mebibyte are named in Mio in the refusal text, as the 64 * kMiB case shows,
// while the small bound of 15 is named in octets.
constexpr qint64 kMiB = 1024 * 1024;

} // namespace

// Each case goes through both ReadSmallFile and OpenSmallFile, which must agree on the status.
TEST(SmallFile, WhatIsNoSmallFileIsRefusedSayingWhy)
{
    HostileFiles files;
    QTemporaryDir folder;
    const QByteArray text = "quelques octets\n";
    const struct {
        const char* name;
        QString path;
        qint64 bound;
        SmallFileStatus status;
        const char* why;
    } cases[] = {
        {"a regular file", files.file(QStringLiteral("f.txt"), text), kMiB, SmallFileStatus::Read, ""},
        {"a file right at the bound", files.file(QStringLiteral("edge.txt"), text), text.size(),
         SmallFileStatus::Read, ""},
        {"a file one byte over", files.file(QStringLiteral("over.txt"), text), text.size() - 1,
         SmallFileStatus::TooLarge, "fichier trop grand (plus de 15 octets)"},
        {"a sparse file of 2 GB", files.sparse(QStringLiteral("big.txt"), qint64(2) << 30, text), 64 * kMiB,
         SmallFileStatus::TooLarge, "fichier trop grand (plus de 64 Mio)"},
        {"a missing file", folder.filePath(QStringLiteral("none.txt")), kMiB, SmallFileStatus::Missing,
         "fichier introuvable"},
        {"a FIFO", files.fifo(QStringLiteral("fifo")), kMiB, SmallFileStatus::NotAFile,
         "pas un fichier ordinaire"},
        {"a device", HostileFiles::endless(), kMiB, SmallFileStatus::NotAFile, "pas un fichier ordinaire"},
        {"a folder", folder.path(), kMiB, SmallFileStatus::NotAFile, "pas un fichier ordinaire"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.isEmpty());
        // Starts as Read, so refusal cases pass only if ReadSmallFile writes the status itself.
        SmallFileStatus status = SmallFileStatus::Read;
        const std::optional<QByteArray> bytes = platform::ReadSmallFile(c.path, c.bound, &status);
        EXPECT_EQ(status, c.status);
        // Bytes come back exactly when the status is Read, and never for a refusal.
        EXPECT_EQ(bytes.has_value(), c.status == SmallFileStatus::Read);
        if (bytes) {
            EXPECT_EQ(*bytes, text);
        }
        // A successful read gives an empty refusal text; a TooLarge refusal names the bound, so
        // the 16-byte file under a bound of 15 reads "plus de 15 octets".
        EXPECT_EQ(platform::SmallFileRefusal(status, c.bound), QString::fromUtf8(c.why));

        QFile opened;
        // OpenSmallFile returns the status and leaves the QFile open only when it is Read.
        EXPECT_EQ(platform::OpenSmallFile(c.path, c.bound, opened), c.status);
        EXPECT_EQ(opened.isOpen(), c.status == SmallFileStatus::Read);
        if (opened.isOpen()) {
            EXPECT_EQ(opened.readAll(), text);
        }
    }
}

// A loader gives the bound of its format, often far above the file it reads:
// the read takes the file's size, not the bound's.
TEST(SmallFile, ASmallFileUnderALargeBoundTakesOnlyItsOwnSize)
{
    // The test cannot measure allocations without the probe, so it skips rather than passing
    // unchecked.
    if (!CanCountAllocations())
        GTEST_SKIP() << "allocations are counted under the address sanitizer only";
    HostileFiles files;
    const QString path = files.file(QStringLiteral("small.txt"), QByteArray(1000, 'x'));
    std::optional<QByteArray> bytes;
    const qint64 allocated =
        BytesAllocatedDuring([&] { bytes = platform::ReadSmallFile(path, qint64(1) << 30); });
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(bytes->size(), 1000);
    // The 256 KiB ceiling is far below the bound, so a buffer reserved to the bound's size fails
    // here.
    EXPECT_LT(allocated, 256 * 1024);
}
