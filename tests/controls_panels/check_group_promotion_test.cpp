// Check groups promoted in a Designer form take their items, columns and
// caption from the .ui and are used item by item.
#include "controls/ctl_check_group.h"

#include "ui_check_group_promotion.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(CheckGroupForm, PromotedGroupsTakeTheirSettings)
{
    QWidget form;
    Ui::CheckGroupPromotion ui;
    ui.setupUi(&form);
    form.show();
    QApplication::processEvents();

    EXPECT_EQ(ui.cbxgCCConfig->Caption(), QStringLiteral("Configuration"));
    EXPECT_EQ(ui.cbxgCCConfig->Columns(), 2);
    ASSERT_EQ(ui.cbxgCCConfig->ButtonCount(), 4);
    EXPECT_FALSE(ui.cbxgCCConfig->isEnabled());
    EXPECT_FALSE(ui.cbxgCCConfig->Button(3)->isEnabled());
    EXPECT_EQ(ui.cbxgCCConfig->Value(), -1);
    // Items 0 and 1 in the left column, 2 and 3 in the right one.
    EXPECT_EQ(ui.cbxgCCConfig->Button(1)->x(), ui.cbxgCCConfig->Button(0)->x());
    EXPECT_GT(ui.cbxgCCConfig->Button(2)->x(), ui.cbxgCCConfig->Button(0)->x());
    EXPECT_EQ(ui.cbxgCCConfig->Button(2)->y(), ui.cbxgCCConfig->Button(0)->y());

    ASSERT_EQ(ui.cbxgCCartes->ButtonCount(), 12);
    EXPECT_EQ(ui.cbxgCCartes->Button(11)->Caption(), QStringLiteral("HIDiClass"));
    // TabStop set after the items still reaches the buttons.
    EXPECT_EQ(ui.cbxgCCartes->Button(11)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(ui.cbxgCCConfig->Button(0)->focusPolicy(), Qt::ClickFocus);
    int clicks = 0;
    QObject::connect(ui.cbxgCCartes, &TCTLCheckGroup::clicked, [&] { ++clicks; });
    ui.cbxgCCartes->SetItemChecked(7, true);
    EXPECT_TRUE(ui.cbxgCCartes->GetItemChecked(7));
    EXPECT_EQ(ui.cbxgCCartes->Value(), 1 << 7);
    EXPECT_EQ(clicks, 1);
    // The rows share the height the layout gives the group.
    EXPECT_GE(ui.cbxgCCartes->height(), 250);
    EXPECT_LT(ui.cbxgCCartes->Button(11)->geometry().bottom(), ui.cbxgCCartes->height() - 2);
}
