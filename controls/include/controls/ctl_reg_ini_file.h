#pragma once

#include "controls/ini_document.h"

#include <QString>
#include <QStringList>

// Registry root keys of the settings store.
enum TCTLRegRootKey : quint8 {
    rpClassesRoot,
    rpCurrentUser,
    rpLocalMachine,
    rpUsers,
    rpCurrentConfig,
    rpDynData
};

// The registry of this program: one file per root key in the per-user
// configuration folder (<config>/OrvanConsole/registry/HKEY_....ini), in INI
// form, where every section is a key path ("Software\Console\Presets") and
// its lines are that key's values. Key paths and value names compare without
// regard to letter case, like registry names.
//
// Opened on a key path below the root key, like the registry INI file: a
// section is a subkey of that key, the empty section the key itself.
class TCTLRegIniFile
{
public:
    // readOnly: read the key as it is; otherwise the key is created when it
    // is missing. The last text is not used.
    TCTLRegIniFile(TCTLRegRootKey root, bool readOnly, const QString& keyPath, const QString& unused = {});

    // Folder that holds the root-key files.
    [[nodiscard]] static QString storeDirectory();
    [[nodiscard]] static QString rootKeyName(TCTLRegRootKey root);
    [[nodiscard]] static QString storeFile(TCTLRegRootKey root);

    [[nodiscard]] const QString& fileName() const { return keyPath_; }
    [[nodiscard]] bool isOpen() const { return open_; }
    // Why a missing key could not be created (empty when it was, or when
    // nothing was asked). An existing store file that cannot be read is
    // never written over.
    [[nodiscard]] const QString& errorString() const { return error_; }

    // Whether a subkey of this name exists below the key.
    [[nodiscard]] bool SectionExists(const QString& section) const;
    // Value names of the subkey (empty section: of the key itself).
    [[nodiscard]] QStringList ReadSection(const QString& section) const;
    [[nodiscard]] QString ReadString(const QString& section, const QString& ident, const QString& def) const;

private:
    [[nodiscard]] QString subKey(const QString& section) const;

    TCTLRegRootKey root_;
    QString keyPath_;
    IniDocument store_;
    bool open_ = false;
    QString error_;
};
