/*
 * Puts Qt's standard modal dialogs behind DialogPrompter, each call blocking until the user
 * answers. The file dialogs run inside a QtDialogSettings, in the order make settings, report
 * them, show the dialog, finish, so Qt reads its own dialog settings from filtered copies and what
 * it changed is saved back. Notes go to notes_ only when one is set, and said_ keeps the same
 * set-aside files from being reported at every dialog.
 */
#include "platform/dialog_prompter.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace platform
{

void DialogPrompter::message(const QString& title, const QString& text, Icon icon)
{
    // An icon outside the three shows nothing.
    switch (icon) {
    case Icon::Information:
        QMessageBox::information(parent_, title, text);
        break;
    case Icon::Warning:
        QMessageBox::warning(parent_, title, text);
        break;
    case Icon::Error:
        QMessageBox::critical(parent_, title, text);
        break;
    }
}

bool DialogPrompter::question(const QString& title, const QString& text)
{
    return QMessageBox::question(parent_, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

bool DialogPrompter::confirm(const QString& title, const QString& text)
{
    // Ok is the default button; Cancel or closing the box gives false.
    return QMessageBox::warning(parent_, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                QMessageBox::Ok) == QMessageBox::Ok;
}

std::optional<QString> DialogPrompter::input(const QString& title, const QString& label,
                                             const QString& initial)
{
    bool ok = false;
    const QString v = QInputDialog::getText(parent_, title, label, QLineEdit::Normal, initial, &ok);
    // Cancel gives no value; an accepted empty text comes back as an empty string.
    if (!ok)
        return std::nullopt;
    return v;
}

void DialogPrompter::say(const QtDialogSettings& settings)
{
    for (const AppSettings::Note& note : said_.fresh(settings))
        if (notes_)
            notes_(note);
}

void DialogPrompter::sayFinished(QtDialogSettings& settings)
{
    for (const AppSettings::Note& note : settings.finish())
        if (notes_)
            notes_(note);
}

std::optional<QString> DialogPrompter::openFile(const QString& title, const QString& dir,
                                                const QString& filter)
{
    QtDialogSettings settings;
    say(settings);
    const QString f = QFileDialog::getOpenFileName(parent_, title, dir, filter);
    sayFinished(settings);
    // An empty name is what Qt returns on cancel.
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

std::optional<QString> DialogPrompter::saveFile(const QString& title, const QString& path,
                                                const QString& filter)
{
    QtDialogSettings settings;
    say(settings);
    const QString f = QFileDialog::getSaveFileName(parent_, title, path, filter);
    sayFinished(settings);
    if (f.isEmpty())
        return std::nullopt;
    return f;
}

} // namespace platform
