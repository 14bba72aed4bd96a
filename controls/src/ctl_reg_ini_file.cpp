#include "controls/ctl_reg_ini_file.h"

#include "controls/ctl_streams.h"
#include "platform/codepage.h"
#include "platform/safe_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

Q_LOGGING_CATEGORY(lcCtlRegistry, "orvan.controls.registry")

namespace
{

// "\a\\b\" -> "a\b": key paths compare in this normal form.
QString normalKey(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

bool keyExists(const IniDocument& store, const QString& key)
{
    if (store.sectionExists(key))
        return true;
    const QString prefix = key + QLatin1Char('\\');
    const QStringList all = store.sections();
    for (const QString& s : all)
        if (normalKey(s).startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// The text to add at the end of a store file, in the file's own encoding:
// UTF-8 or UTF-16LE behind their mark, else Windows Western text; lines end
// as the file's first one does. No value (with the reason) when the
// encoding cannot hold the text or the file's end cannot take more.
std::optional<QByteArray> encodedAppend(const QByteArray& file, const QString& text, QString* why)
{
    const bool utf16 = file.startsWith("\xFF\xFE");
    const bool utf8 = file.startsWith("\xEF\xBB\xBF");
    QString body;
    if (utf16) {
        if (file.size() % 2 != 0) {
            *why = QStringLiteral("store file ends in the middle of a character, left unchanged");
            return std::nullopt;
        }
        QStringDecoder decode(QStringDecoder::Utf16LE);
        body = decode(file.mid(2));
    } else {
        body = utf8 ? QString::fromUtf8(file.mid(3)) : platform::fromWin1252(file);
    }
    const qsizetype firstEnd = body.indexOf(QLatin1Char('\n'));
    const QString lineEnd = firstEnd > 0 && body[firstEnd - 1] == QLatin1Char('\r') ? QStringLiteral("\r\n")
                                                                                    : QStringLiteral("\n");
    QString added = text + lineEnd;
    if (!body.isEmpty() && !body.endsWith(QLatin1Char('\n')) && !body.endsWith(QLatin1Char('\r')))
        added.prepend(lineEnd);
    if (utf16) {
        QStringEncoder encode(QStringEncoder::Utf16LE);
        return QByteArray(encode(added));
    }
    if (utf8)
        return added.toUtf8();
    const QByteArray bytes = platform::toWin1252(added);
    if (platform::fromWin1252(bytes) != added) {
        *why = QStringLiteral("key name not written in the store file's encoding, left unchanged");
        return std::nullopt;
    }
    return bytes;
}

// Adds an empty section for the key at the end of the store file, in the
// file's own encoding, the bytes before it left as they were (a new or empty
// file is UTF-8 behind its mark). A store file that exists but cannot be read
// whole, or cannot hold the key's name, is left as it is: the key is not
// added and the reason is given back (empty on success).
QString appendKey(const QString& file, const QString& key)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::setPermissions(QFileInfo(file).absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    IniDocument::LoadStatus status = IniDocument::LoadStatus::Missing;
    QByteArray bytes = IniDocument::readFile(file, &status).value_or(QByteArray());
    switch (status) {
    case IniDocument::LoadStatus::Loaded:
    case IniDocument::LoadStatus::Missing:
        break;
    case IniDocument::LoadStatus::Unreadable:
        return QStringLiteral("store file cannot be read, left unchanged: ") + file;
    case IniDocument::LoadStatus::TooLarge:
        return QStringLiteral("store file too large, left unchanged: ") + file;
    case IniDocument::LoadStatus::NotAFile:
        return QStringLiteral("store file is not a regular file, left unchanged: ") + file;
    }
    const QString section = QLatin1Char('[') + key + QLatin1Char(']');
    if (bytes.isEmpty()) {
        bytes = "\xEF\xBB\xBF" + section.toUtf8() + '\n';
    } else {
        QString why;
        const std::optional<QByteArray> added = encodedAppend(bytes, section, &why);
        if (!added)
            return why + QStringLiteral(": ") + file;
        bytes += *added;
    }
    const platform::FileWrite written = platform::SaveFileSafely(file, bytes);
    return written ? QString() : ctl::CannotSaveText(file, written.error);
}

} // namespace

TCTLRegIniFile::TCTLRegIniFile(TCTLRegRootKey root, bool readOnly, const QString& keyPath, const QString&)
    : root_(root), keyPath_(keyPath)
{
    const QString file = storeFile(root);
    store_ = IniDocument::load(file);
    const QString key = normalKey(keyPath);
    open_ = key.isEmpty() || keyExists(store_, key);
    if (!open_ && !readOnly) {
        error_ = appendKey(file, key);
        if (error_.isEmpty()) {
            store_ = IniDocument::load(file);
            open_ = true;
        } else {
            qCWarning(lcCtlRegistry) << "key" << key << "not created:" << error_;
        }
    }
}

QString TCTLRegIniFile::storeDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/OrvanConsole/registry");
}

QString TCTLRegIniFile::rootKeyName(TCTLRegRootKey root)
{
    switch (root) {
    case rpClassesRoot:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case rpCurrentUser:
        return QStringLiteral("HKEY_CURRENT_USER");
    case rpLocalMachine:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case rpUsers:
        return QStringLiteral("HKEY_USERS");
    case rpCurrentConfig:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    case rpDynData:
        return QStringLiteral("HKEY_DYN_DATA");
    }
    return QString();
}

QString TCTLRegIniFile::storeFile(TCTLRegRootKey root)
{
    return storeDirectory() + QLatin1Char('/') + rootKeyName(root) + QStringLiteral(".ini");
}

QString TCTLRegIniFile::subKey(const QString& section) const
{
    return normalKey(keyPath_ + QLatin1Char('\\') + section);
}

bool TCTLRegIniFile::SectionExists(const QString& section) const
{
    return open_ && !normalKey(section).isEmpty() && keyExists(store_, subKey(section));
}

QStringList TCTLRegIniFile::ReadSection(const QString& section) const
{
    return open_ ? store_.keys(subKey(section)) : QStringList();
}

QString TCTLRegIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    return open_ ? store_.readString(subKey(section), ident, def) : def;
}
