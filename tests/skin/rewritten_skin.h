#pragma once
// Our skin repacked with some of its files changed, for the tests that need
// a skin a little unlike ours. The test target defines SKIN_FOLDER, the
// folder our skin is packed from.
#include "skinpack/container_writer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

// Our skin, each of its files passed through `edit` (name, bytes).
inline QByteArray rewrittenSkin(const std::function<void(const QString&, QByteArray&)>& edit)
{
    QList<skinpack::SkinEntry> entries;
    const QDir folder(QStringLiteral(SKIN_FOLDER));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QByteArray bytes = f.readAll();
        edit(name, bytes);
        entries.append({name, bytes});
    }
    const auto container = skinpack::WriteContainer(entries);
    return container ? skinpack::PackSkinFile(*container) : QByteArray();
}
