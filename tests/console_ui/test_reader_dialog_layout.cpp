// The reader entry dialog: fields, defaults and its two buttons.
#include "ui_tfrmreader.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>

// Readable QString values in failure messages.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Google Test builds a new fixture for each test, so every test starts from a freshly set-up
// dialog and no checked box, text or visibility change carries over from another test.
class ReaderDialogLayout : public ::testing::Test
{
protected:
    void SetUp() override { ui.setupUi(&dialog); }

    QDialog dialog;
    // Declared after dialog, so it is destroyed first; the widgets it points to are children of
    // dialog and are deleted with it.
    Ui::TfrmReader ui;
};

// Reads the state straight after setupUi, without showing the dialog, so these are the form's own
// defaults.
TEST_F(ReaderDialogLayout, FieldsAndDefaults)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("lecteur"));
    EXPECT_TRUE(dialog.isModal());

    EXPECT_EQ(ui.eNom->text(), QString());
    EXPECT_EQ(ui.eNom->maxLength(), 15);
    EXPECT_EQ(ui.seNumero->minimum(), 0);
    EXPECT_EQ(ui.seNumero->maximum(), 252);
    EXPECT_EQ(ui.seNumero->value(), 1);
    EXPECT_EQ(ui.cbMini->text(), QStringLiteral("Mini"));
    EXPECT_FALSE(ui.cbMini->isChecked());
    EXPECT_EQ(ui.cbFmi->text(), QStringLiteral("Fmi"));
    EXPECT_FALSE(ui.cbFmi->isChecked());
    EXPECT_EQ(ui.eMac->text(), QString());
    EXPECT_EQ(ui.lblNom->text(), QStringLiteral("Nom"));
    EXPECT_EQ(ui.lblNumero->text(), QString::fromUtf8("Numéro"));
    EXPECT_EQ(ui.lblMac->text(), QStringLiteral("MAC"));

    // Address and port are shown only for their link; both hidden at start.
    EXPECT_TRUE(ui.eIP->isHidden());
    EXPECT_TRUE(ui.sePort->isHidden());
    EXPECT_EQ(ui.sePort->maximum(), 255);
    EXPECT_EQ(ui.sePort->value(), 1);
}

TEST_F(ReaderDialogLayout, LinkChoiceInOneRowWithUsbChosen)
{
    EXPECT_EQ(ui.rgCom->title(), QStringLiteral("Communication"));
    const QRadioButton* radios[] = {ui.rgCom_0, ui.rgCom_1, ui.rgCom_2};
    const char* texts[] = {"ip", "usb", "com"};
    // Of the three link choices, only index 1 ("usb") must start checked.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(radios[i]->text(), QString::fromUtf8(texts[i]));
        EXPECT_EQ(radios[i]->isChecked(), i == 1);
        EXPECT_EQ(radios[i]->parentWidget(), ui.rgCom);
    }
    // Three columns: the items share one row.
    EXPECT_EQ(ui.rgCom->layout()->metaObject()->className(), QByteArray("QHBoxLayout"));
}

// OK and Cancel each close the dialog and set a different result.
TEST_F(ReaderDialogLayout, OkAcceptsAndCancelRejects)
{
    EXPECT_EQ(ui.bOK->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ui.bOK->isDefault());
    EXPECT_EQ(ui.bCancel->text(), QStringLiteral("Cancel"));

    dialog.show();
    QTest::mouseClick(ui.bOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    // The OK click hid the dialog, so it is shown again before the Cancel click; result() then
    // reports the latest close.
    dialog.show();
    QTest::mouseClick(ui.bCancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
