// skin_demo: draws every element of the stored skin through the skin engine,
// each frame nine-sliced at three sizes, and writes the sheet to a PNG.
//   skin_demo [out.png] [skin file]
#include "tool_args.h"
#include "tool_output.h"

#include "platform/small_file.h"
#include "skin/skin_draw.h"
#include "skin/skin_reader.h"
#include "skin/skin_set.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace
{

namespace gdi = platform::gdi;

constexpr int kLabelWidth = 200;
constexpr int kGap = 10;
constexpr int kMargin = 16;
constexpr int kMaxWidth = 1500;
// Whatever a skin declares, the sheet stays bounded: each drawing's sides,
// the frames shown of one element and the sheet's height.
constexpr int kMaxSide = 512;
constexpr int kMaxFramesShown = 32;
constexpr int kMaxHeight = 8192;

struct Row {
    QString label;
    const QImage* bitmap;
    gdi::Rect margins;
    int frames;
    bool transparent;
    bool tile;
    bool vertical = false; // frames stacked (the top and bottom borders)
    bool glyph = false;    // drawn centred at its own size
};

// The three sizes of one frame: sliced elements get wider and taller, plain
// images (no margins) are scaled by whole numbers, glyphs keep their size in
// growing cells.
std::array<QSize, 3> unboundedSizesOf(const Row& r);

std::array<QSize, 3> sizesOf(const Row& r)
{
    std::array<QSize, 3> sizes = unboundedSizesOf(r);
    for (QSize& s : sizes)
        s = s.boundedTo(QSize(kMaxSide, kMaxSide));
    return sizes;
}

int framesShown(const Row& r)
{
    return std::min(r.frames, kMaxFramesShown);
}

std::array<QSize, 3> unboundedSizesOf(const Row& r)
{
    const gdi::Rect f = skin::SkinFrameRect(*r.bitmap, 1, r.frames, r.vertical);
    const QSize frame(std::max(0, f.width()), std::max(0, f.height()));
    // Within the frame, as the engine draws them, whatever the skin declares.
    const int fw = frame.width();
    const int fh = frame.height();
    const gdi::Rect m{std::clamp(r.margins.left, 0, fw), std::clamp(r.margins.top, 0, fh),
                      std::clamp(r.margins.right, 0, fw), std::clamp(r.margins.bottom, 0, fh)};
    if (r.glyph)
        return {frame + QSize(4, 4), frame + QSize(10, 8), frame + QSize(18, 12)};
    if (m.left <= 0 && m.top <= 0 && m.right <= 0 && m.bottom <= 0)
        return {frame, frame * 2, frame * 3};
    const int minW = std::max(frame.width(), m.left + m.right + 4);
    const int minH = std::max(frame.height(), m.top + m.bottom + 4);
    // Bars cut along one axis only grow along it (the window borders).
    if (m.top <= 0 && m.bottom <= 0) {
        const int w = std::max(24, m.left + m.right + 16);
        return {QSize(w, frame.height()), QSize(w * 2, frame.height()), QSize(w * 4, frame.height())};
    }
    if (m.left <= 0 && m.right <= 0) {
        const int h = std::max(24, m.top + m.bottom + 16);
        return {QSize(frame.width(), h), QSize(frame.width(), h * 2), QSize(frame.width(), h * 4)};
    }
    return {QSize(minW, minH), QSize(std::max(minW * 2, 48), minH),
            QSize(std::max(minW * 3, 96), std::max(minH * 2, 32))};
}

// Width of one frame's three drawings with their gaps.
int frameWidth(const Row& r)
{
    const auto sizes = sizesOf(r);
    return sizes[0].width() + sizes[1].width() + sizes[2].width() + 4 * kGap;
}

// Long strips (the scroll bar's 23 frames) wrap onto more lines.
int framesPerLine(const Row& r)
{
    return std::clamp((kMaxWidth - kLabelWidth) / frameWidth(r), 1, framesShown(r));
}

int lineHeight(const Row& r)
{
    return std::max(20, sizesOf(r)[2].height()); // room for the label
}

int rowHeight(const Row& r)
{
    const int lines = (framesShown(r) + framesPerLine(r) - 1) / framesPerLine(r);
    return lines * lineHeight(r) + (lines - 1) * kGap;
}

int rowWidth(const Row& r)
{
    return kLabelWidth + framesPerLine(r) * frameWidth(r);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CheckToolArguments(argc, argv, 2, "skin_demo [out.png] [skin file]");
    // Paths stay the bytes they were given as.
    const QByteArray out = argc > 1 ? QByteArray(argv[1]) : QByteArray("skin_demo.png");
    QByteArray skinFile = skin::StoredSkinFile();
    if (argc > 2) {
        platform::SmallFileStatus status = platform::SmallFileStatus::Read;
        std::optional<QByteArray> bytes =
            platform::ReadSmallLocalFile(QByteArray(argv[2]), skin::kMaxSkinFileBytes, &status);
        if (!bytes) {
            std::fprintf(stderr, "skin_demo: cannot read %s: %s\n", argv[2],
                         qPrintable(platform::SmallFileRefusal(status, skin::kMaxSkinFileBytes)));
            return 1;
        }
        skinFile = *std::move(bytes);
    }
    QObject owner;
    skin::TSkinSet* set = skin::CreateSkinSet1(&owner, skinFile);
    if (set->NoSkin()) {
        std::fprintf(stderr, "skin_demo: the skin does not load\n");
        return 1;
    }
    const skin::TSkinModel& m = set->model();

    std::vector<Row> rows;
    for (const skin::TSkinItemObject* e : m.elements()) {
        if (e->Bitmap.isNull())
            continue;
        const bool caption = dynamic_cast<const skin::TSkinItemSysButton*>(e) != nullptr;
        const bool stacked = e == &m.Top || e == &m.Bottom;
        rows.push_back(
            {e->Name, &e->Bitmap, e->margins(), e->Frame, e->Trans == 1 || caption, e->Tile != 0, stacked});
        if (const auto* b = dynamic_cast<const skin::TSkinItemButton*>(e)) {
            rows.push_back(
                {QStringLiteral("Buttons: check"), &b->CheckBitmap, {}, b->CheckButtonFrame, true, false});
            rows.push_back(
                {QStringLiteral("Buttons: radio"), &b->RadioBitmap, {}, b->RadioButtonFrame, true, false});
        }
        if (const auto* b = dynamic_cast<const skin::TSkinItemBorder*>(e); b && !b->ExtraBitmap.isNull()) {
            const bool glyph = e == m.UpDownHorz.get() || e == m.UpDownVert.get();
            // The tab's second image is the one-frame pane; the others share the element's frames.
            const int frames = e == m.Tabs.get() ? 1 : e->Frame;
            rows.push_back({e->Name + (glyph ? QStringLiteral(": glyphs") : QStringLiteral(": second")),
                            &b->ExtraBitmap, e->margins(), frames, e->Trans == 1 || glyph, e->Tile != 0,
                            false, glyph});
        }
    }
    int width = 0;
    int height = kMargin + 24;
    std::size_t fit = 0;
    for (; fit < rows.size() && height + rowHeight(rows[fit]) + kGap <= kMaxHeight; ++fit) {
        width = std::max(width, rowWidth(rows[fit]));
        height += rowHeight(rows[fit]) + kGap;
    }
    if (fit < rows.size())
        std::fprintf(stderr, "skin_demo: %d elements left out of the sheet\n",
                     static_cast<int>(rows.size() - fit));
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(fit), rows.end());
    width += 2 * kMargin;
    height += kMargin;

    QImage sheet = gdi::makeBitmap(width, height);
    const QColor face = set->FaceColor();
    sheet.fill(face.lighter(106));
    gdi::Canvas canvas(sheet);
    QPainter& p = canvas.painter();
    p.setPen(QColor(24, 28, 34));
    QFont title = p.font();
    title.setBold(true);
    p.setFont(title);
    p.drawText(kMargin, kMargin + 12,
               QStringLiteral("%1: every element, each frame at three sizes").arg(m.SkinName));
    p.setFont(QFont());
    int y = kMargin + 24;
    for (const Row& r : rows) {
        const int h = rowHeight(r);
        p.setPen(QColor(24, 28, 34));
        p.drawText(QRect(kMargin, y, kLabelWidth - 8, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 (%2)").arg(r.label).arg(r.frames));
        const auto sizes = sizesOf(r);
        const int perLine = framesPerLine(r);
        const int lh = lineHeight(r);
        for (int k = 1; k <= framesShown(r); ++k) {
            const int line = (k - 1) / perLine;
            int x = kMargin + kLabelWidth + ((k - 1) % perLine) * frameWidth(r);
            const int lineTop = y + line * (lh + kGap);
            for (const QSize& s : sizes) {
                const int top = lineTop + (lh - s.height()) / 2;
                const gdi::Rect dst{x, top, x + s.width(), top + s.height()};
                if (r.glyph) {
                    p.fillRect(dst.toQRect(), face);
                    skin::DrawSkinFrameCentered(canvas, dst, *r.bitmap, k, r.frames, true);
                } else {
                    skin::DrawSkinElement(canvas, dst, *r.bitmap, r.margins, k, r.frames, r.transparent,
                                          r.tile, r.vertical);
                }
                x += s.width() + kGap;
            }
        }
        y += h + kGap;
        p.setPen(face.darker(112));
        p.drawLine(kMargin, y - kGap / 2, width - kMargin, y - kGap / 2);
    }
    if (!SavePng("skin_demo", sheet, out))
        return 1;
    std::printf("%s: %d elements, %d x %d\n", out.constData(), static_cast<int>(rows.size()), width, height);
    return 0;
}
