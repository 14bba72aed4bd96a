#pragma once

#include "controls/ctl_reg_ini_file.h"
#include "controls/ctl_utils.h"
#include "controls/ini_document.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

enum TCTLIniTarget : quint8 { itIniFile, itRegistry, itAuto, itMemIniFile };
enum TCTLIniCryptMode : quint8 { icmKey, icmTextKey, icmCustom };

class TCTLIniCtrl;
// Enciphering or deciphering in the custom mode: data is changed in place.
using TCTLIniCryptEvent = std::function<void(TCTLIniCtrl* Sender, QString& data)>;

// Settings store: reads named string values, grouped in sections, from an INI
// file, the registry of this program (TCTLRegIniFile), or an INI file held in
// memory. Each read opens the store, reads and closes it again; only the
// in-memory file lives as long as the component. Nothing writes values.
class TCTLIniCtrl : public QObject
{
    Q_OBJECT

public:
    explicit TCTLIniCtrl(QObject* owner = nullptr);
    ~TCTLIniCtrl() override;

    [[nodiscard]] const QString& About() const { return about_; }
    void SetAbout(const QString& v) { about_ = v; }
    // Letters instead of digits for numbered entries; lowers MaxEntries to 26.
    [[nodiscard]] bool AlphaCounter() const { return alphaCounter_; }
    void SetAlphaCounter(bool v);
    // Sections are shared by all users (no user prefix).
    [[nodiscard]] bool Common() const { return common_; }
    void SetCommon(bool v) { common_ = v; }
    // INI file name; a name without extension gets ".INI". Empty: the
    // program's name with ".INI" (filled in by IniFilePath).
    [[nodiscard]] const QString& IniFile() const { return iniFile_; }
    void SetIniFile(const QString& name);
    [[nodiscard]] TCTLPathPrefix IniPrefix() const { return iniPrefix_; }
    void SetIniPrefix(TCTLPathPrefix v) { iniPrefix_ = v; }
    [[nodiscard]] quint8 MaxEntries() const { return maxEntries_; }
    void SetMaxEntries(quint8 v);
    // The user prefix is the logon name.
    [[nodiscard]] bool NetUser() const { return netUser_; }
    void SetNetUser(bool v);
    [[nodiscard]] const QString& User() const { return user_; }
    void SetUser(const QString& v) { user_ = v; }
    [[nodiscard]] const QString& RegPath() const { return regPath_; }
    void SetRegPath(const QString& v) { regPath_ = v; }
    [[nodiscard]] TCTLRegRootKey RegRoot() const { return regRoot_; }
    void SetRegRoot(TCTLRegRootKey v) { regRoot_ = v; }
    [[nodiscard]] TCTLIniTarget Target() const { return target_; }
    void SetTarget(TCTLIniTarget v);
    // Target with itAuto replaced by itRegistry.
    [[nodiscard]] TCTLIniTarget WorkingTarget() const { return working_; }
    // Key of the value cipher (a setting; 53917 unless changed).
    [[nodiscard]] quint16 EncKey() const { return encKey_; }
    void SetEncKey(quint16 v) { encKey_ = v; }
    [[nodiscard]] bool Encoded() const { return encoded_; }
    void SetEncoded(bool v) { encoded_ = v; }
    [[nodiscard]] TCTLIniCryptMode CryptMode() const { return cryptMode_; }
    void SetCryptMode(TCTLIniCryptMode v) { cryptMode_ = v; }
    void SetOnEncodeString(TCTLIniCryptEvent handler) { onEncode_ = std::move(handler); }
    void SetOnDecodeString(TCTLIniCryptEvent handler) { onDecode_ = std::move(handler); }

    // Full path of the INI file: the prefix directory and the file-name part
    // of IniFile (any directory in it is dropped); with ppFixed IniFile itself.
    [[nodiscard]] QString IniFilePath();
    // Registry key below the root: RegPath with a trailing "\", or the
    // application object's default registry path when RegPath is blank.
    [[nodiscard]] QString RegistryBasePath() const;
    // Section name a read uses (user prefix, "#ROOT", last mapped name).
    [[nodiscard]] QString MapSection(const QString& name);

    [[nodiscard]] bool SectionExists(const QString& section);
    // Replaces list with the key names of the section, in store order.
    void ReadSection(const QString& section, QStringList& list);
    [[nodiscard]] QStringList ReadSection(const QString& section);
    [[nodiscard]] QString ReadString(const QString& section, const QString& key, const QString& def);
    // ReadString for each key in turn, with one opening of the store.
    [[nodiscard]] QStringList ReadStrings(const QString& section, const QStringList& keys,
                                          const QString& def);
    // How the INI file was found by the last read of it (INI target only).
    [[nodiscard]] IniDocument::LoadStatus LastLoadStatus() const { return lastLoad_; }
    // Lets go of the INI file kept from the last read (the next read parses
    // the file again).
    void ReleaseLastRead();

    // The in-memory file while the working target is itMemIniFile.
    [[nodiscard]] const IniDocument* MemIniFile() const { return memIni_.get(); }

    [[nodiscard]] virtual QString ReadLogonName() const;
    [[nodiscard]] virtual QString EncodeValue(const QString& value);
    // Throws ECTLConvertError when a six-bit value cannot be read back.
    [[nodiscard]] virtual QString DecodeValue(const QString& value);

private:
    [[nodiscard]] QString iniPathOnDisk();
    [[nodiscard]] QString userPrefix() const;
    [[nodiscard]] IniDocument loadIniFile();

    QString about_;
    bool alphaCounter_ = false;
    bool common_ = true;
    QString iniFile_;
    TCTLPathPrefix iniPrefix_ = ppWindows;
    quint8 maxEntries_ = 16;
    bool netUser_ = false;
    QString user_;
    QString regPath_;
    TCTLRegRootKey regRoot_ = rpCurrentUser;
    TCTLIniTarget target_ = itAuto;
    quint16 encKey_ = 53917;
    bool encoded_ = false;
    TCTLIniCryptMode cryptMode_ = icmKey;
    TCTLIniCryptEvent onEncode_;
    TCTLIniCryptEvent onDecode_;

    TCTLIniTarget working_ = itRegistry;
    std::unique_ptr<IniDocument> memIni_;
    QString lastSection_;
    IniDocument::LoadStatus lastLoad_ = IniDocument::LoadStatus::Missing;
    // The INI file last read, kept while the file stays as it was then (the
    // same file, size and change times): reads one after another parse it
    // once.
    IniDocument lastRead_;
    QByteArray lastReadStamp_;
};
