// Renders a form laid out like the console's configuration tab: the card
// types accepted (twelve items, some checked as a version read leaves them),
// the configuration-card group (four items in two columns, disabled), and
// the five LED labels (four counters and the centre display).
//   check_group_demo [output.png]      (default: check_group_demo.png)
#include "tool_args.h"
#include "tool_output.h"

#include "controls/ctl_check_group.h"
#include "controls/ctl_led.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <cstdio>

using namespace platform::gdi;

namespace
{

// An 11-pixel Liberation Sans, set once on the form so its child controls inherit it.
QFont formFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(11);
    return f;
}

// Creates an LED label on the form at (x, y) with the given digit count and 8 × 6 segments. An
// integer-style label shows value; a string-style one shows the caption 0000, and value goes
// unused. Auto-size is switched on after digits, style and content are set.
TCTLLEDLabel* ledLabel(QWidget* form, const char* name, int x, int y, int digits, int value,
                       TCTLLEDCustomLabel::TCTLLEDStyle style)
{
    auto* led = new TCTLLEDLabel(form);
    led->setObjectName(QString::fromLatin1(name));
    led->move(x, y);
    led->SetDigits(digits);
    led->SetStyle(style);
    led->LED()->SetHorzsize(8);
    led->LED()->SetVertsize(6);
    if (style == TCTLLEDCustomLabel::lsInteger)
        led->SetValue(value);
    else
        led->SetCaption(QStringLiteral("0000"));
    led->SetAutoSize(true);
    return led;
}

// A plain text label at (x, y), w wide and 16 px high.
QLabel* caption(QWidget* form, const QString& text, int x, int y, int w)
{
    auto* l = new QLabel(text, form);
    l->setGeometry(x, y, w, 16);
    return l;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "check_group_demo [out.png]");
    // The first argument names the PNG; with none, it is written to check_group_demo.png in the
    // working directory.
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("check_group_demo.png");

    QWidget form;
    form.setFont(formFont());
    form.resize(470, 300);
    QPalette pal = form.palette();
    // The form's ground takes the button-face system colour; autoFillBackground makes Qt paint it.
    pal.setColor(QPalette::Window, toQColor(ColorToRGB(clBtnFace)));
    form.setPalette(pal);
    form.setAutoFillBackground(true);

    auto* cartes = new TCTLCheckGroup(&form);
    cartes->setObjectName(QStringLiteral("cbxgCCartes"));
    cartes->SetCaption(QStringLiteral("Type de cartes acceptés"));
    cartes->SetItems({QStringLiteral("SLE"), QStringLiteral("PICOTAG *"), QStringLiteral("NFC_TAG4"),
                      QStringLiteral("TAGIT *"), QStringLiteral("TAGEM"), QStringLiteral("ICODE"),
                      QStringLiteral("MIFARE_UL"), QStringLiteral("MIFARE_1K"), QStringLiteral("MIFARE_4K"),
                      QStringLiteral("HCE"), QStringLiteral("DESFIRE"), QStringLiteral("HIDiClass")});
    cartes->setGeometry(10, 10, 185, 280);
    // As a version read leaves them: the types the reader's page 1 names.
    for (const int item : {0, 6, 7, 8, 10})
        cartes->SetItemChecked(item, true);

    auto* config = new TCTLCheckGroup(&form);
    config->setObjectName(QStringLiteral("cbxgCCConfig"));
    config->SetCaption(QStringLiteral("Configuration"));
    config->SetColumns(2);
    config->SetItems({QStringLiteral("cfg1 multi-casier"), QStringLiteral("cfg1"), QStringLiteral("cfg2"),
                      QStringLiteral("cfg3")});
    config->setGeometry(205, 10, 255, 70);
    // The value 0b0101 has bits 0 and 2 of the four set; the group is disabled only after its
    // value is set.
    config->SetValue(0b0101);
    config->setEnabled(false);

    // The counters' group box is only a frame: the captions and LED labels below are children of
    // the form, placed over its area.
    auto* counters = new TCTLCustomGroupBox(&form);
    counters->SetCaption(QStringLiteral("Compteurs"));
    counters->setGeometry(205, 90, 255, 104);
    const struct {
        const char* name;
        const char* text;
        int value;
    } kCounters[] = {
        {"cROk", "R ok", 128}, {"cRErr", "R err", 3}, {"cWOk", "W ok", 57}, {"cWErr", "W err", 0}};
    // Two columns 120 px apart and two rows 44 px apart. For example, i = 3 lands at x 340, y 156,
    // with its caption 5 px lower and its LED 42 px to the right.
    for (int i = 0; i < 4; ++i) {
        const int x = 220 + (i % 2) * 120;
        const int y = 112 + (i / 2) * 44;
        caption(&form, QString::fromLatin1(kCounters[i].text), x, y + 5, 40);
        ledLabel(&form, kCounters[i].name, x + 42, y, 3, kCounters[i].value, TCTLLEDCustomLabel::lsInteger);
    }

    caption(&form, QStringLiteral("Centre"), 220, 217, 50);
    // The centre display is a 4-digit string LED placed below the group box (which ends at y 194),
    // with its own active and inactive colours.
    auto* centre = ledLabel(&form, "eCentre", 262, 212, 4, 0, TCTLLEDCustomLabel::lsString);
    centre->LED()->SetActiveColor(RGB(255, 200, 0));
    centre->LED()->SetInActiveColor(RGB(80, 60, 0));

    form.show();
    // Pending events are handled before the form is grabbed into the image.
    QApplication::processEvents();
    const QImage img = form.grab().toImage();
    // A failed save makes the exit code 1; on success the written path is printed.
    if (!SavePng("check_group_demo", img, out))
        return 1;
    std::printf("%s\n", out.constData());
    return 0;
}
