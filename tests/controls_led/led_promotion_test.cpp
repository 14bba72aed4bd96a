// LED labels promoted in a Designer form take their settings from the .ui.
#include "controls/ctl_led.h"

#include "ui_led_promotion.h"

#include "../controls_gfx/pixel_probe.h"

#include <gtest/gtest.h>

// Every setting comes from the .ui form: cROk is an integer label of 3 digits, 3 * 18 + 1 = 55
// wide, and it pads 42 to "042".
TEST(LEDLabelForm, PromotedLabelsTakeTheirSettings)
{
    QWidget form;
    Ui::LedPromotion ui;
    ui.setupUi(&form);

    EXPECT_EQ(ui.cROk->Style(), TCTLLEDCustomLabel::lsInteger);
    EXPECT_EQ(ui.cROk->Digits(), 3);
    EXPECT_EQ(ui.cROk->size(), QSize(55, 26));
    ui.cROk->SetValue(42);
    EXPECT_EQ(ui.cROk->GetDisplayText(), QStringLiteral("042"));

    EXPECT_EQ(ui.eCentre->Style(), TCTLLEDCustomLabel::lsString);
    EXPECT_EQ(ui.eCentre->GetDisplayText(), QStringLiteral("0000"));
    // Four digits give 4 * 18 + 1 = 73.
    EXPECT_EQ(ui.eCentre->size(), QSize(73, 26));
    EXPECT_EQ(ui.eCentre->LED()->ActiveColor(), platform::gdi::RGB(0, 0, 255));
    const QImage img = ui.eCentre->grab().toImage();
    // (9, 3) is the top-bar probe of the first cell, and it shows the active colour set in the
    // form.
    EXPECT_EQ(pixel_probe::at(img, 9, 3), platform::gdi::RGB(0, 0, 255));
}
