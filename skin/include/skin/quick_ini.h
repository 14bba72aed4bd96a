#pragma once
// Reader of the skin description: an INI text kept in memory and asked by
// section and key. Unlike a general profile reader: lines starting with ";"
// are dropped, a NUL byte ends the text, the first line of a key wins even
// when its value is empty, only the first of two equal sections is searched,
// and integers may be written "0x1F" or "$1F".
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace skin
{

// Distinct sections a description indexes; later ones are not found.
inline constexpr int kQuickIniMaxSections = 1024;

class TQuickIni
{
public:
    // Reads from the stream's position to its end; a null stream does nothing.
    void LoadFromStream(QIODevice* stream);
    void LoadFromBytes(const QByteArray& bytes);

    [[nodiscard]] QString ReadString(const QString& section, const QString& key, const QString& def) const;
    [[nodiscard]] qint32 ReadInteger(const QString& section, const QString& key, qint32 def) const;
    // Section names in text order, without their brackets, trimmed.
    [[nodiscard]] QStringList ReadSections() const;

    // Line index of the first header "[name]" (letter case ignored), or -1.
    [[nodiscard]] qsizetype FindSection(const QString& name) const;
    [[nodiscard]] static bool IsSectionLine(const QString& line);
    // Text before the first "=", trimmed, A-Z lower-cased; empty without "=".
    [[nodiscard]] static QString KeyOfLine(const QString& line);
    // Text after the first "=", trimmed, when the line's key is `key`.
    [[nodiscard]] static QString ValueOfLine(const QString& line, const QString& key);

    [[nodiscard]] const QStringList& lines() const { return lines_; }
    // Distinct sections indexed, and whether the text held more of them.
    [[nodiscard]] qsizetype SectionCount() const { return sections_.size(); }
    [[nodiscard]] bool SectionsOverBound() const { return sectionsOver_; }

private:
    struct Header {
        QString text; // with its brackets
        qsizetype line = 0;
    };
    // The first section of each name, and in it the first line of each key.
    struct Section {
        qsizetype line = 0;
        QHash<QString, qsizetype> keys;
    };
    [[nodiscard]] const Section* section(const QString& name) const;

    QStringList lines_;
    QList<Header> headers_;
    // Keyed by the header text case-folded.
    QHash<QString, Section> sections_;
    bool sectionsOver_ = false;
};

// Text to a signed 32-bit integer: optional sign, then decimal digits or "$"
// and hexadecimal digits (up to 32 bits, taken as signed).
[[nodiscard]] bool SkinStrToInt(const QString& text, qint32& value);

} // namespace skin
