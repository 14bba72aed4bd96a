/*
 * Supplies the reader link's dialogs: a progress dialog counted up while waiting for a card, and
 * open-file settings for firmware and command lists. It also converts '|'-separated caption and
 * pattern pairs into a Qt name filter. A file is then opened either through a QFileDialog built
 * from the settings or through a Prompter call that completes the chosen name with the default
 * suffix.
 */
#include "module/link_dialogs.h"

#include "platform/prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace module
{

CardWaitProgress::CardWaitProgress(QWidget* parent, int maximum) : dialog_(parent)
{
    dialog_.setWindowTitle(QStringLiteral("Attente de carte..."));
    dialog_.setLabelText(QStringLiteral("Passez une carte"));
    dialog_.setRange(0, maximum);
    dialog_.setValue(0);
    // Without auto-reset the value stays at maximum once reached, so later ticks keep returning
    // false instead of counting again.
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
}

// Adds one step per call and reports whether room is left: with maximum 3 the calls return true,
// true, false, false; with maximum 0 the first call already returns false.
bool CardWaitProgress::tick()
{
    if (dialog_.value() < dialog_.maximum())
        dialog_.setValue(dialog_.value() + 1);
    return dialog_.value() < dialog_.maximum();
}

OpenDialogSettings FirmwareOpenDialog()
{
    return {QStringLiteral("Recherche du Firmware Orvan"), QStringLiteral("Firmware Orvan|*.fvrn"),
            QStringLiteral("fvrn"), QStringLiteral("Charger")};
}

OpenDialogSettings PlayListOpenDialog()
{
    return {QStringLiteral("Chargement d'une liste de commandes"),
            QStringLiteral("PlayList (*.csv)|*.csv|Tout|*.*"), QStringLiteral("csv"),
            QStringLiteral("Charger")};
}

QString QtFileFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList out;
    // Entries come in caption/pattern pairs; a trailing caption with no pattern is dropped and an
    // empty input gives an empty filter. E.g. "PlayList (*.csv)|*.csv|Tout|*.*" gives "PlayList
    // (*.csv);;Tout (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Semicolon-separated patterns become the space-separated list Qt expects, so *.a;*.b
        // gives *.a *.b.
        const QString patterns = parts.at(i + 1).split(QLatin1Char(';')).join(QLatin1Char(' '));
        // A caption that already shows its patterns keeps them once.
        QString caption = parts.at(i);
        const QString shown = QStringLiteral(" (") + patterns + QLatin1Char(')');
        if (caption.endsWith(shown))
            caption.chop(shown.size());
        out << caption + shown;
    }
    return out.join(QStringLiteral(";;"));
}

std::unique_ptr<QFileDialog> MakeOpenDialog(const OpenDialogSettings& settings, QWidget* parent,
                                            const QString& dir)
{
    auto d = std::make_unique<QFileDialog>(parent, settings.title, dir, QtFileFilter(settings.filter));
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setDefaultSuffix(settings.defaultSuffix);
    d->setLabelText(QFileDialog::Accept, settings.acceptLabel);
    d->setSizeGripEnabled(true);
    return d;
}

std::optional<QString> ChooseFile(platform::Prompter& prompter, const OpenDialogSettings& settings,
                                  const QString& dir)
{
    std::optional<QString> path = prompter.openFile(settings.title, dir, QtFileFilter(settings.filter));
    // A chosen name without suffix gets the default one, e.g. "update" with fvrn becomes
    // "update.fvrn"; an empty name is turned into nullopt below.
    if (path && !path->isEmpty() && QFileInfo(*path).suffix().isEmpty())
        *path += QLatin1Char('.') + settings.defaultSuffix;
    if (path && path->isEmpty())
        return std::nullopt;
    return path;
}

} // namespace module
