/*
 * Reads settings from one of three stores chosen by the target: an INI file read from disk when
 * needed, an INI document held in memory, or the registry. Section names pass through MapSection,
 * which may prefix them with the user name. Values may be transformed by EncodeValue according to
 * cryptMode_, and DecodeValue reverses that transform. loadIniFile keeps the last document it read
 * and reuses it while the file's stat stamp is unchanged.
 */
#include "controls/ctl_ini_ctrl.h"

#include "controls/ctl_application.h"
#include "controls/ctl_crypt.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

TCTLIniCtrl::TCTLIniCtrl(QObject* owner) : QObject(owner) {}

TCTLIniCtrl::~TCTLIniCtrl() = default;

void TCTLIniCtrl::SetAlphaCounter(bool v)
{
    if (v == alphaCounter_)
        return;
    alphaCounter_ = v;
    // With the alpha counter on, at most 26 entries are kept. A larger limit is cut to 26 here,
    // and SetMaxEntries then ignores values above it.
    if (v && maxEntries_ > 26)
        maxEntries_ = 26;
}

void TCTLIniCtrl::SetMaxEntries(quint8 v)
{
    if (!alphaCounter_ || v <= 26)
        maxEntries_ = v;
}

void TCTLIniCtrl::SetNetUser(bool v)
{
    if (v == netUser_)
        return;
    netUser_ = v;
    // The logon name is read when this option is turned on; userPrefix reads it again on each use.
    if (v)
        user_ = ReadLogonName();
}

void TCTLIniCtrl::SetIniFile(const QString& name)
{
    // A name with no extension gets .INI, so app becomes app.INI.
    iniFile_ = ctl::IsBlank(ctl::ExtractFileExt(name)) ? name + QStringLiteral(".INI") : name;
    // An in-memory document keeps its file name in step.
    if (working_ == itMemIniFile && memIni_)
        memIni_->setFileName(iniFile_);
}

void TCTLIniCtrl::SetTarget(TCTLIniTarget v)
{
    if (v == target_)
        return;
    target_ = v;
    // itAuto works as the registry.
    working_ = v == itAuto ? itRegistry : v;
    // The in-memory document is loaded from disk when this target is chosen, and dropped when
    // another target is chosen.
    if (working_ != itMemIniFile) {
        memIni_.reset();
    } else if (!memIni_) {
        memIni_ = std::make_unique<IniDocument>(IniDocument::load(iniPathOnDisk()));
    }
}

QString TCTLIniCtrl::IniFilePath()
{
    // Without a set name, the executable's path with its extension replaced by .INI is used and
    // stored.
    if (iniFile_.isEmpty())
        iniFile_ = ctl::ChangeFileExt(ctl::ExecutablePath(), QStringLiteral(".INI"));
    if (iniPrefix_ == ppFixed)
        return iniFile_;
    // Other prefixes keep only the file name and place it in that prefix's directory.
    return ctl::PathPrefixDirectory(iniPrefix_, true) + ctl::ExtractFileName(iniFile_);
}

QString TCTLIniCtrl::iniPathOnDisk()
{
    return ctl::ResolveFileNameCase(IniFilePath());
}

namespace
{

// What tells a file's contents apart without reading it: its path, device,
// inode, size and change times. Empty for what is not a regular file.
QByteArray FileStamp(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    // A stat failure or a file that is not regular gives an empty stamp, which loadIniFile never
    // treats as a match.
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QByteArray stamp = name;
    for (const qint64 v :
         {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
          qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)})
        stamp += '/' + QByteArray::number(v);
    return stamp;
}

} // namespace

void TCTLIniCtrl::ReleaseLastRead()
{
    lastRead_ = IniDocument();
    lastReadStamp_.clear();
}

IniDocument TCTLIniCtrl::loadIniFile()
{
    const QString path = iniPathOnDisk();
    const QByteArray before = FileStamp(path);
    // If the stamp matches the last kept read, the cached document is returned without opening the
    // file.
    if (!before.isEmpty() && before == lastReadStamp_) {
        lastLoad_ = IniDocument::LoadStatus::Loaded;
        return lastRead_;
    }
    IniDocument doc = IniDocument::load(path, &lastLoad_);
    // Kept only when the file did not change while it was read.
    const bool kept =
        lastLoad_ == IniDocument::LoadStatus::Loaded && !before.isEmpty() && FileStamp(path) == before;
    // A failed load or a file that cannot be stamped also clears the cache, so the next call reads
    // the file again.
    lastReadStamp_ = kept ? before : QByteArray();
    lastRead_ = kept ? doc : IniDocument();
    return doc;
}

QString TCTLIniCtrl::RegistryBasePath() const
{
    // A blank path falls back to the application's default path, which is computed directly when
    // no application object exists.
    if (ctl::IsBlank(regPath_)) {
        if (const TCTLApplication* app = TCTLApplication::Instance())
            return app->DefaultRegistryPath();
        return TCTLApplication::DefaultRegistryPathFor({}, TCTLApplication::ApplicationTitle(),
                                                       ctl::ExecutablePath(), {});
    }
    return ctl::AddTrailingBackslash(regPath_);
}

QString TCTLIniCtrl::userPrefix() const
{
    return netUser_ ? ReadLogonName() : user_;
}

QString TCTLIniCtrl::MapSection(const QString& name)
{
    // A blank name reuses the last mapped section, or Common before any has been mapped.
    if (ctl::IsBlank(name))
        return lastSection_.isEmpty() ? QStringLiteral("Common") : lastSection_;
    QString mapped = name;
    if (working_ == itRegistry) {
        // In the registry, #ROOT maps to the base key itself.
        if (name == QLatin1String("#ROOT"))
            mapped.clear();
    } else if (!common_) {
        // In file stores a non-common section belongs to one user: user U and section Main give
        // U.Main.
        mapped = userPrefix() + QLatin1Char('.') + name;
    }
    // Remembered for the next blank name.
    lastSection_ = mapped;
    return mapped;
}

bool TCTLIniCtrl::SectionExists(const QString& section)
{
    switch (working_) {
    case itIniFile:
        // The section name is checked as given, without MapSection.
        return loadIniFile().sectionExists(section);
    case itMemIniFile:
        return memIni_ && memIni_->sectionExists(section);
    default:
        return TCTLRegIniFile(regRoot_, false, RegistryBasePath()).SectionExists(section);
    }
}

void TCTLIniCtrl::ReadSection(const QString& section, QStringList& list)
{
    list = ReadSection(section);
}

QStringList TCTLIniCtrl::ReadSection(const QString& section)
{
    const QString mapped = MapSection(section);
    switch (working_) {
    case itIniFile:
        return loadIniFile().keys(mapped);
    case itMemIniFile:
        return memIni_ ? memIni_->keys(mapped) : QStringList();
    default:
        return TCTLRegIniFile(regRoot_, true, RegistryBasePath()).ReadSection(mapped);
    }
}

QString TCTLIniCtrl::ReadString(const QString& section, const QString& key, const QString& def)
{
    return ReadStrings(section, {key}, def).front();
}

QStringList TCTLIniCtrl::ReadStrings(const QString& section, const QStringList& keys, const QString& def)
{
    // The default is encoded first, so a missing key, which returns the default, decodes back to
    // def.
    const QString stored = encoded_ ? EncodeValue(def) : def;
    const QString mapped = MapSection(section);
    QStringList values;
    values.reserve(keys.size());
    auto readAll = [&](auto&& read) {
        for (const QString& key : keys) {
            const QString value = read(key);
            values.append(encoded_ ? DecodeValue(value) : value);
        }
    };
    switch (working_) {
    case itIniFile: {
        // The file is loaded once for all the keys, just as the registry below is opened once.
        const IniDocument doc = loadIniFile();
        readAll([&](const QString& key) { return doc.readString(mapped, key, stored); });
        break;
    }
    case itMemIniFile:
        readAll(
            [&](const QString& key) { return memIni_ ? memIni_->readString(mapped, key, stored) : stored; });
        break;
    default: {
        const TCTLRegIniFile reg(regRoot_, true, RegistryBasePath());
        readAll([&](const QString& key) { return reg.ReadString(mapped, key, stored); });
        break;
    }
    }
    return values;
}

QString TCTLIniCtrl::ReadLogonName() const
{
    return ctl::LogonUserName();
}

QString TCTLIniCtrl::EncodeValue(const QString& value)
{
    switch (cryptMode_) {
    case icmKey:
        // The text is converted to Windows-1252 bytes, encoded with encKey_, and turned back into
        // text the same way.
        return platform::fromWin1252(ctl::EncodeWithKey(platform::toWin1252(value), encKey_));
    case icmTextKey:
        // icmTextKey also passes the keyed bytes through six-bit text encoding.
        return platform::fromWin1252(
            ctl::EncodeSixBitText(ctl::EncodeWithKey(platform::toWin1252(value), encKey_)));
    case icmCustom:
        break;
    }
    // icmCustom leaves the work to the onEncode_ callback; with no callback set, the value passes
    // through unchanged.
    QString data = value;
    if (onEncode_)
        onEncode_(this, data);
    return data;
}

QString TCTLIniCtrl::DecodeValue(const QString& value)
{
    switch (cryptMode_) {
    case icmKey:
        return platform::fromWin1252(ctl::DecodeWithKey(platform::toWin1252(value), encKey_));
    case icmTextKey: {
        const std::optional<QByteArray> bytes = ctl::DecodeSixBitText(platform::toWin1252(value));
        // Text that does not decode as six-bit text raises a conversion error naming the part
        // before the first colon.
        if (!bytes)
            throw ECTLConvertError("'" + value.section(QLatin1Char(':'), 0, 0).toStdString() +
                                   "' is not a valid integer value");
        return platform::fromWin1252(ctl::DecodeWithKey(*bytes, encKey_));
    }
    case icmCustom:
        break;
    }
    // As in EncodeValue, the custom path relies on the onDecode_ callback and otherwise returns
    // the value as it is.
    QString data = value;
    if (onDecode_)
        onDecode_(this, data);
    return data;
}
