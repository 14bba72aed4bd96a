#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// An INI file read whole into memory, with the rules of the Windows profile
// files: section and key names compare without regard to letter case, keys
// are listed in file order, a missing value reads as the caller's default.
//
// Reading rules:
// - lines end at CR, LF or CRLF; blanks and tabs around every line are dropped;
// - empty lines and lines starting with ";" are skipped;
// - "[name]" starts a section (name trimmed, up to the last "]"); a line
//   starting with "[" but without "]" is refused and the lines after it are
//   skipped until the next good section line;
// - "key=value" adds a key to the current section (both trimmed; a value
//   wrapped in a pair of matching single or double quotes loses them);
//   lines without "=", with an empty key or before any section are skipped;
// - a section named twice continues the first one; a key named twice keeps
//   its first value;
// - the bytes are Windows Western text, or UTF-8 / UTF-16LE behind a byte
//   order mark.
class IniDocument
{
public:
    IniDocument() = default;

    // Files above this size are refused whole: no INI file of this program
    // comes near it, and reading one must stay cheap.
    static constexpr qint64 kMaxFileBytes = 1 << 20;
    // NotAFile: a pipe, a device or a folder, never opened for reading (a
    // pipe would block the reader).
    enum class LoadStatus { Loaded, Missing, Unreadable, TooLarge, NotAFile };

    [[nodiscard]] static IniDocument parse(const QByteArray& bytes);
    // A missing, unreadable or too large file gives an empty document;
    // status tells which.
    [[nodiscard]] static IniDocument load(const QString& path, LoadStatus* status = nullptr);
    // Reads at most kMaxFileBytes of a file; no value (and status set) when
    // the file is missing, unreadable, larger or not a regular file.
    [[nodiscard]] static std::optional<QByteArray> readFile(const QString& path,
                                                            LoadStatus* status = nullptr);

    // The name the document was loaded from (kept for the caller).
    [[nodiscard]] const QString& fileName() const { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }

    [[nodiscard]] bool sectionExists(const QString& section) const;
    // Section names as first written, in file order.
    [[nodiscard]] QStringList sections() const;
    // Key names of a section as first written, in file order.
    [[nodiscard]] QStringList keys(const QString& section) const;
    [[nodiscard]] std::optional<QString> value(const QString& section, const QString& key) const;
    [[nodiscard]] QString readString(const QString& section, const QString& key, const QString& def) const;

    void clear();

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> index; // folded key -> entry
    };

    [[nodiscard]] const Section* find(const QString& section) const;
    Section& sectionFor(const QString& name);

    QString fileName_;
    QList<Section> sections_;
    QHash<QString, qsizetype> index_; // folded section name -> section
};
