// The real prompter's dialogs, answered by clicking their buttons.
#include "platform/dialog_prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

namespace
{

// Holds what the answered box showed, so the buttons and icon can be checked after confirm has
// returned.
struct Shown {
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Clicks the button of the given role in the next message box, after noting
// what the box shows.
void answerNextBox(QMessageBox::ButtonRole role, Shown& shown)
{
    // The zero-delay timer fires once confirm's modal loop is running; if no message box is the
    // active modal widget yet, it arms a new timer through answerNextBox and keeps retrying until
    // the box appears.
    QTimer::singleShot(0, [role, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return answerNextBox(role, shown);
        shown.icon = box->icon();
        // Ampersands are removed so mnemonic markers do not spoil the comparison with plain
        // labels; sorting makes the box's button order irrelevant.
        for (QAbstractButton* b : box->buttons())
            shown.buttons << b->text().remove(QLatin1Char('&'));
        shown.buttons.sort();
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role)
                return b->click();
    });
}

TEST(DialogPrompter, ConfirmIsAWarningWithOkAndAnnuler)
{
    QTranslator french;
    // The French Qt translation makes the standard cancel button read "Annuler"; the test stops
    // here if the translation cannot be loaded.
    ASSERT_TRUE(french.load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&french);
    platform::DialogPrompter prompter;
    const struct {
        QMessageBox::ButtonRole click;
        bool answer;
    } cases[] = {{QMessageBox::AcceptRole, true}, {QMessageBox::RejectRole, false}};
    for (const auto& c : cases) {
        Shown shown;
        // Armed before confirm, because confirm blocks until one of its buttons is clicked.
        answerNextBox(c.click, shown);
        EXPECT_EQ(prompter.confirm(QStringLiteral("t"), QStringLiteral("effacer ?")), c.answer);
        EXPECT_EQ(shown.buttons, (QStringList{QStringLiteral("Annuler"), QStringLiteral("OK")}));
        EXPECT_EQ(shown.icon, QMessageBox::Warning);
    }
    QCoreApplication::removeTranslator(&french);
}

} // namespace
