// Renders the firmware confirmation over a checkerboard, so its translucency
// shows, to a PNG, offscreen:
//   QT_QPA_PLATFORM=offscreen message_dialog_demo [out.png]
#include "tool_args.h"
#include "tool_output.h"

#include "dialogs/firmware_confirmation.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace dialogs;

namespace
{

void checkerboard(QPainter& p, const QRect& r, int cell)
{
    // A cell's colour depends on whether its column plus row, counted from r's corner, is odd;
    // with cell 8, the square at x = 8, y = 0 gives 1 and is blue.
    for (int y = r.top(); y < r.bottom(); y += cell)
        for (int x = r.left(); x < r.right(); x += cell)
            p.fillRect(QRect(x, y, cell, cell), ((x - r.left()) / cell + (y - r.top()) / cell) % 2
                                                    ? QColor(70, 110, 170)
                                                    : QColor(235, 235, 235));
}

// The pop-up's back buffer as shown, after `prepare` ran on the dialog.
QImage popup(const std::function<void(TLayeredMessageDialog&)>& prepare)
{
    // Each call builds and closes its own dialog, so one preparation never shows up in another
    // image.
    TLayeredMessageDialog d;
    SetUpFirmwareConfirmation(d);
    // The dialog is made non-modal before Execute so this same call can read the back buffer and
    // close the dialog right after.
    d.SetModal(false);
    d.SetCaption(FirmwareConfirmationCaption());
    d.HTMLText().SetText(FirmwareConfirmationText(QStringLiteral("V6.12 (Zizo)"),
                                                  QStringLiteral("/home/tech/firmware/a&b<c.fvrn")));
    prepare(d);
    d.Execute();
    // The buffer is copied before CloseDialog runs.
    QImage img = d.Form()->BackBuffer();
    d.CloseDialog(mrCancel);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 1, "message_dialog_demo [out.png]");
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("message_dialog_demo.png");

    const QImage plain = popup([](TLayeredMessageDialog&) {});
    const QImage okFocused = popup([](TLayeredMessageDialog& d) {
        d.SetDefaultButton(1);
        d.Buttons().Items(0).Hover = true;
    });
    const QImage progress = popup([](TLayeredMessageDialog& d) {
        d.ApplyStyle(4);
        d.SetProgressVisible(true);
        d.ProgressAppearance().SetValueVisible(true);
        d.ProgressAppearance().SetValueType(vtPercentage);
        d.SetProgressValue(40);
    });

    // The three side by side, then the first at twice the size, pixel for pixel.
    const int pad = 24;
    // If each image were 300 wide, the row would need 24+300+24+300+24+300+24 = 996 and the
    // doubled copy 24+600+24 = 648, so the width is 996.
    const int rowHeight = std::max({plain.height(), okFocused.height(), progress.height()});
    const int w = std::max(pad + plain.width() + pad + okFocused.width() + pad + progress.width() + pad,
                           pad + 2 * plain.width() + pad);
    const int h = pad + rowHeight + pad + 2 * plain.height() + pad;
    // No fill is needed, because the checkerboard covers every pixel, with the last cells clipped
    // at the edges.
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&canvas);
        checkerboard(p, canvas.rect(), 8);
        int x = pad;
        for (const QImage* img : {&plain, &okFocused, &progress}) {
            p.drawImage(x, pad, *img);
            x += img->width() + pad;
        }
        p.drawImage(QRect(pad, pad + rowHeight + pad, plain.width() * 2, plain.height() * 2), plain);
    }
    if (!SavePng("message_dialog_demo", canvas, out))
        return 1;
    std::printf("%s\n", out.constData());
    return 0;
}
