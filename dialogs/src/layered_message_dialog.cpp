/*
 * Builds and lays out a pop-up message dialog with a caption, an HTML body, an optional progress
 * bar and a row or column of buttons. Any change to the dialog's fills, progress look, buttons or
 * text calls Relayout. Relayout measures every part through the replaceable TDialogMeasurer, sizes
 * the form, places the buttons, then rebuilds and redraws the form's buffer, and does nothing
 * without a form or after closing. A timer and the progress value can close the dialog with
 * mrTimeOut or mrOk, and ApplyStyle and ApplyTones recolour the parts from fixed rows.
 */
#include "dialogs/layered_message_dialog.h"

#include "layered_dialog_support.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace dialogs
{

using platform::gdi::clBlack;
using platform::gdi::clBtnFace;
using platform::gdi::clNone;
using platform::gdi::clWhite;
using namespace layered_support;

namespace
{

constexpr quint32 kVersionNumber = 0x02030004;

// This default measurer works on a tiny scratch surface from surface(), whose fixed resolution
// decides how point sizes turn into pixels; the drawing itself is thrown away.
class GraphicsMeasurer : public TDialogMeasurer
{
public:
    QSizeF MeasureText(const QString& text, const TGdipFont& font, const QRectF& layout) override
    {
        QImage img = surface({4, 4});
        QPainter p(&img);
        TGPGraphics g(p);
        return g.MeasureStringIn(text, MakeGPFont(font.Font), layout).size();
    }
    QSize MeasureMarkup(const MarkupParams& params) override
    {
        QImage img = surface({4, 4});
        QPainter p(&img);
        TGPGraphics g(p);
        // MarkupDraw runs in full, and only the width and height it reports are kept.
        const MarkupResult r = MarkupDraw(g, params);
        return {r.Width, r.Height};
    }
};

// Colours for one style: the dialog fill gradient, the progress background with its border, and
// the progress bar with its mirror gradient and border.
struct StyleRow {
    ColorRef fill, fillTo;
    ColorRef back, backTo, backBorder;
    ColorRef bar, barTo, barMirror, barMirrorTo, barBorder;
};

constexpr ColorRef clInactiveCaption = platform::gdi::sysColorRef(platform::gdi::COLOR_INACTIVECAPTION);

// Row i serves style i; ApplyStyle rejects numbers outside these 20 rows.
constexpr StyleRow kStyles[20] = {
    {0xFFD2AF, 0xFFD2AF, 0xFFD2AF, 0xFFD2AF, 0xC0C0C0, 0x94E6FB, 0x1595EE, clNone, clNone, 0x962D00},
    {0xE6D8D8, 0xE6D8D8, 0xE6D8D8, 0xE6D8D8, 0xC0C0C0, 0x94E6FB, 0x1595EE, clNone, clNone, 0x947C7C},
    {0xB9EAE1, 0xB9EAE1, 0xCFF0EA, 0xCFF0EA, 0xC0C0C0, 0x94E6FB, 0x1595EE, clNone, clNone, 0x588060},
    {0xF2F2F2, 0xF2F2F2, 0xF2F2F2, 0xF2F2F2, 0xC0C0C0, 0xB59285, 0xB59285, clNone, clNone, 0x962D00},
    {0xF3E5DA, 0xF0DED0, 0xFFD2AF, 0xFFD2AF, 0xC0C0C0, 0xAAD9FF, 0x6EBBFF, 0x42AEFE, 0x7AE1FE, 0xFFD1AD},
    {0x5C534C, 0x5C534C, 0x5C534C, 0x5C534C, 0xC0C0C0, 0xAAD9FF, 0x6EBBFF, 0x42AEFE, 0x7AE1FE, 0x000000},
    {0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0xB6B6B6, 0xC0C0C0, clInactiveCaption, clInactiveCaption, clNone, clNone,
     0x000000},
    {0xF5F9FA, 0xF5F9FA, 0xF5F9FA, 0xF5F9FA, 0xC0C0C0, 0x94E6FB, 0x1595EE, clNone, clNone, 0x962D00},
    {}, // style 8 only sets the rounding type
    {0xF8F4F1, 0xF0E8E3, 0xCAC1BA, 0xCAC1BA, 0xC0C0C0, 0xAAD9FF, 0x6EBBFF, 0x42AEFE, 0x7AE1FE, 0x000000},
    {0xFDF8F1, 0xFCEFD5, 0xFDF8F1, 0xFDF8F1, 0xFDDE99, 0xFEF9F0, 0xFDF0D7, clNone, clNone, 0xFEDF9A},
    {0xFCEBDC, 0xFCDBC1, 0xFDF8F1, 0xFDF8F1, 0xFDDE99, 0xFCEBDC, 0xFCDBC1, clNone, clNone, 0xCEA27D},
    {clBtnFace, clBtnFace, clBtnFace, clBtnFace, 0x808080, 0xFFFFFF, 0xFFFFFF, clNone, clNone, 0x808080},
    {0xFDF6EF, 0xF0DAC7, 0xFDF6EF, 0xF0DAC7, 0xC7B29F, 0xEDDBCD, clNone, clNone, clNone, 0x5B391E},
    {0xFFFFFF, 0xEDE5E0, 0xFFFFFF, 0xEDE5E0, 0xD2CDC8, 0xEDE9E5, clNone, clNone, clNone, 0x7C6D66},
    {0xBFBFBF, 0x919191, 0xBFBFBF, 0x919191, 0xD7D7D6, 0x828282, clNone, clNone, clNone, 0x6D6D6D},
    {0xF7F6F5, 0xF7F6F5, 0xF7F6F5, 0xF7F6F5, 0xE4E3E2, 0xF7E0C9, clNone, clNone, clNone, 0xE4A262},
    {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xD4D4D4, 0xFCE2C8, clNone, clNone, clNone, 0xE59D56},
    {0xFAFAFA, 0xFAFAFA, 0xF6F6F6, 0xF6F6F6, 0xC6C6C6, 0xFCE2C8, clNone, clNone, clNone, 0xE59D56},
    {0xF3F3F3, 0xF3F3F3, 0xE5E5E5, 0xE5E5E5, 0xABABAB, 0xFCE2C8, clNone, clNone, clNone, 0xE59D56},
};

} // namespace

QPoint PlaceInArea(const QRectF& area, QSize size, TLayeredMessageDialogLocation location)
{
    // The offsets are negative when size exceeds the area, so right- and bottom-aligned places
    // start before the area's edge. They are truncated toward zero and added to the rounded
    // origin: an area 100 wide, a size of 41 and a centred location give x 29 from the area's
    // left.
    const double dx = area.width() - size.width();
    const double dy = area.height() - size.height();
    double x = 0, y = 0;
    switch (location) {
    case hlTopLeft:
    // hlCustom falls back to the area's top-left corner here.
    case hlCustom:
        break;
    case hlTopCenter:
        x = dx / 2;
        break;
    case hlTopRight:
        x = dx;
        break;
    case hlCenterLeft:
        y = dy / 2;
        break;
    case hlCenterCenter:
        x = dx / 2;
        y = dy / 2;
        break;
    case hlCenterRight:
        x = dx;
        y = dy / 2;
        break;
    case hlBottomLeft:
        y = dy;
        break;
    case hlBottomCenter:
        x = dx / 2;
        y = dy;
        break;
    case hlBottomRight:
        x = dx;
        y = dy;
        break;
    }
    return {static_cast<int>(x) + roundToInt(area.x()), static_cast<int>(y) + roundToInt(area.y())};
}

ColorRef LightenColor(ColorRef color, int percent)
{
    const ColorRef rgb = platform::gdi::ColorToRGB(color);
    // Each channel moves a percentage of the way toward 255: with 10, a channel of 100 gains about
    // a tenth of 155, and 255 stays 255.
    const auto up = [percent](int b) { return b + platform::gdi::MulDiv(255 - b, percent, 100); };
    return platform::gdi::RGB(up(platform::gdi::GetRValue(rgb)), up(platform::gdi::GetGValue(rgb)),
                              up(platform::gdi::GetBValue(rgb)));
}

// --- buttons and text ------------------------------------------------------

TLayeredMessageDialogButton::TLayeredMessageDialogButton(TLayeredMessageDialog* dialog) : m_dialog(dialog)
{
    // ComputeSize sizes buttons from their pictures, so a picture change relayouts the dialog.
    m_picture.OnChange = [this] { changed(); };
}

void TLayeredMessageDialogButton::changed()
{
    // A button built without a dialog stays detached and triggers nothing.
    if (m_dialog)
        m_dialog->Relayout();
}

void TLayeredMessageDialogButton::Assign(const TLayeredMessageDialogButton& o)
{
    m_caption = o.m_caption;
    m_result = o.m_result;
    m_color = o.m_color;
    m_colorDown = o.m_colorDown;
    m_colorFocused = o.m_colorFocused;
    m_colorDisabled = o.m_colorDisabled;
    m_hoverColor = o.m_hoverColor;
    m_borderColor = o.m_borderColor;
    m_borderWidth = o.m_borderWidth;
    m_borderOpacity = o.m_borderOpacity;
    m_opacity = o.m_opacity;
    m_pictureLocation = o.m_pictureLocation;
    m_spacing = o.m_spacing;
    m_enabled = o.m_enabled;
    m_picture.Assign(&o.m_picture);
    // One relayout follows after all fields have been copied.
    changed();
}

TLayeredMessageDialogButton& TLayeredMessageDialogButtons::Add()
{
    // Items are held by unique_ptr, so references to buttons survive later Adds; Delete and Clear
    // destroy the objects, and any reference to them is then dangling.
    m_items.push_back(std::make_unique<TLayeredMessageDialogButton>(m_dialog));
    m_dialog->Relayout();
    return *m_items.back();
}

void TLayeredMessageDialogButtons::Delete(int i)
{
    if (i < 0 || i >= Count())
        return;
    m_items.erase(m_items.begin() + i);
    m_dialog->Relayout();
}

void TLayeredMessageDialogButtons::Clear()
{
    m_items.clear();
    m_dialog->Relayout();
}

void TLayeredMessageDialogHTMLText::changed()
{
    m_dialog->Relayout();
}

void TLayeredMessageDialogHTMLText::Assign(const TLayeredMessageDialogHTMLText& o)
{
    m_text = o.m_text;
    m_font = o.m_font;
    m_location = o.m_location;
    m_left = o.m_left;
    m_top = o.m_top;
    m_urlColor = o.m_urlColor;
    m_shadowColor = o.m_shadowColor;
    m_shadowOffset = o.m_shadowOffset;
    changed();
}

// --- the dialog --------------------------------------------------------------

TLayeredMessageDialog::TLayeredMessageDialog(QObject* owner)
    : QObject(owner), m_measurer(std::make_unique<GraphicsMeasurer>())
{
    // Changing any of the four looks triggers Relayout, which stays a no-op until a form exists.
    for (TPersistentLook* look :
         std::initializer_list<TPersistentLook*>{&m_fill, &m_captionFill, &m_buttonAreaFill, &m_progress})
        look->OnChange = [this] { Relayout(); };
    // The interval stays 0 until SetTimeOut gives a positive time, and the timer is started only
    // there.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &TLayeredMessageDialog::timeOut);
}

TLayeredMessageDialog::~TLayeredMessageDialog()
{
    // The timer is stopped first, so a pending timeout cannot close a dialog that is being
    // destroyed.
    m_timer.stop();
    // A modal Execute still running returns once its loop has ended.
    if (m_loop)
        m_loop->quit();
    // The dialog deletes its form itself; deleting a null pointer does nothing, so a dialog whose
    // form was never created passes through here without effect.
    delete m_form.data();
}

void TLayeredMessageDialog::SetMeasurer(std::unique_ptr<TDialogMeasurer> measurer)
{
    // The dialog takes ownership of the measurer, and the new one is used from the next
    // ComputeSize.
    m_measurer = std::move(measurer);
}

void TLayeredMessageDialog::SetImages(TMarkupImageList* images)
{
    if (m_images == images)
        return;
    m_images = images;
    Relayout();
}

void TLayeredMessageDialog::SetPictureContainer(TGDIPPictureContainer* container)
{
    if (m_pictureContainer == container)
        return;
    m_pictureContainer = container;
    Relayout();
}

void TLayeredMessageDialog::SetName(const QString& name)
{
    setObjectName(name);
    // The object name doubles as the caption, so naming the dialog also changes its title text.
    SetCaption(name);
}

void TLayeredMessageDialog::SetTimeOut(int ms)
{
    m_timeOut = ms;
    // A positive time restarts the countdown from zero; zero or less stops it. timeOut stops the
    // timer, so it fires at most once per start.
    if (ms > 0) {
        m_timer.setInterval(ms);
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void TLayeredMessageDialog::SetProgressValue(double v)
{
    if (v == m_progressValue)
        return;
    m_progressValue = v;
    Relayout();
    // Auto-close needs a shown form: reaching or passing the maximum closes with mrOk after the
    // relayout.
    if (m_form && m_autoClose && m_progressValue >= m_progressMaximum)
        CloseDialog(mrOk);
}

void TLayeredMessageDialog::timeOut()
{
    m_timer.stop();
    CloseDialog(mrTimeOut);
}

QString TLayeredMessageDialog::GetVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(kVersionNumber >> 24)
        .arg((kVersionNumber >> 16) & 0xFF)
        .arg((kVersionNumber >> 8) & 0xFF)
        .arg(kVersionNumber & 0xFF);
}

MarkupParams TLayeredMessageDialog::bodyParams(const QRect& rect) const
{
    MarkupParams p;
    p.Font = m_htmlText.Font();
    p.Text = m_htmlText.Text();
    p.Rect = rect;
    p.Images = m_images.data();
    p.PictureContainer = m_pictureContainer.data();
    p.ShadowOffset = m_htmlText.ShadowOffset();
    p.ShadowColor = m_htmlText.ShadowColor();
    p.LinkColor = m_htmlText.URLColor();
    // The body's line spacing is fixed at 2.
    p.LineSpacing = 2;
    return p;
}

QString TLayeredMessageDialog::GetPlainText()
{
    QImage img = surface({4, 4});
    QPainter painter(&img);
    TGPGraphics g(painter);
    // Only PlainText is read from this measuring pass, so the rectangle is left empty.
    MarkupParams p = bodyParams(QRect(0, 0, 0, 0));
    p.MeasureOnly = true;
    return MarkupDraw(g, p).PlainText;
}

void TLayeredMessageDialog::ComputeSize()
{
    // Starts from an empty layout, so every call measures from scratch. Heights stack (caption,
    // body, progress, one row of buttons), while widths take the widest part. The top margin
    // enters TotalHeight here and Relayout adds 2 * margin more; the width gets both side margins.
    TDialogLayout& l = m_layout;
    l = {};
    const QRectF layout(0, 0, m_maximumWidth, m_maximumHeight);
    const int S = m_buttonSpacing;
    if (m_buttons.Count() > 0) {
        for (int i = 0; i < m_buttons.Count(); ++i) {
            TLayeredMessageDialogButton& b = m_buttons.Items(i);
            const QSizeF text = m_measurer->MeasureText(b.Caption(), m_buttonFont, layout);
            double w = text.width(), h = text.height();
            TGDIPPicture& pic = b.Picture();
            if (!pic.Empty()) {
                switch (b.PictureLocation()) {
                case blPictureLeft:
                case blPictureRight:
                    // With the picture beside the text, widths add together with Spacing, but the
                    // height is the picture's alone.
                    w = pic.Width() + w + b.Spacing();
                    h = pic.Height();
                    break;
                case blPictureTop:
                case blPictureBottom:
                    w = pic.Width();
                    h = pic.Height() + h + b.Spacing();
                    break;
                case blNone:
                    w = pic.Width();
                    h = pic.Height();
                    break;
                }
            }
            // Every button gets the largest cell: content plus 10 plus the spacing, at least 75 by
            // 25. A caption of 40 by 13 with spacing 5 gives 55 by 28, so the cell is 75 by 28.
            l.ButtonWidth = std::max({l.ButtonWidth, w + 10 + S, 75.0});
            l.ButtonHeight = std::max({l.ButtonHeight, h + 10 + S, 25.0});
        }
        // The buttons count as a single cell here; layoutButtons later widens the form to fit the
        // whole row.
        l.TotalWidth = l.ButtonWidth;
        l.TotalHeight = l.ButtonHeight;
    }
    if (!m_caption.isEmpty()) {
        const QSizeF text = m_measurer->MeasureText(m_caption, m_captionFont, layout);
        // The caption height is the configured value, not the measured text height; its width is
        // the text width plus 20.
        l.CaptionHeight = m_captionHeight;
        l.CaptionWidth = text.width() + 20;
        l.TotalHeight += m_captionHeight;
        l.TotalWidth = std::max(l.TotalWidth, l.CaptionWidth);
    }
    if (!m_htmlText.Text().isEmpty()) {
        MarkupParams p = bodyParams(QRect(0, 0, m_maximumWidth, m_maximumHeight));
        p.MeasureOnly = true;
        const QSize body = m_measurer->MeasureMarkup(p);
        // The body adds its Left and Top offsets plus 20 pixels of padding in each direction.
        l.BodyHeight = body.height() + m_htmlText.Top() + 20;
        l.BodyWidth = body.width() + m_htmlText.Left() + 20;
        l.TotalHeight += l.BodyHeight;
        l.TotalWidth = std::max(l.TotalWidth, l.BodyWidth);
    }
    // A progress bar at a custom position takes no room in the stack.
    if (m_progressVisible && m_progressPosition != hlCustom) {
        l.ProgressHeight = m_progressHeight + 25;
        l.ProgressWidth = m_progressWidth + 20;
        l.TotalHeight += l.ProgressHeight;
        l.TotalWidth = std::max(l.TotalWidth, l.ProgressWidth);
    }
    l.TotalHeight += m_margin;
    l.TotalWidth += 2 * m_margin;
    if (m_minimumWidth != 0)
        l.TotalWidth = std::max<double>(l.TotalWidth, m_minimumWidth);
    if (m_minimumHeight != 0)
        l.TotalHeight = std::max<double>(l.TotalHeight, m_minimumHeight);
    // Beyond the largest pop-up the body gives up its bottom first.
    const double over = l.TotalHeight + 2.0 * m_margin - kMaxPopupSide;
    // over includes the 2 * margin that Relayout adds, so it is measured against the final form
    // height. An excess of 30 takes 30 from both body and total; the body never goes below 0, and
    // anything left over is clamped in Relayout.
    if (over > 0) {
        const double cut = std::min(over, l.BodyHeight);
        l.BodyHeight -= cut;
        l.TotalHeight -= cut;
    }
    l.TotalWidth = std::min<double>(l.TotalWidth, kMaxPopupSide);
}

TDialogAreas TLayeredMessageDialog::AreasFor(QSize clientSize) const
{
    const QRectF R(0, 0, clientSize.width() - 1, clientSize.height() - 1);
    const double M = m_margin;
    const QRectF I(R.x() + M, R.y() + M, R.width() - 2 * M, R.height() - 2 * M);
    const TDialogLayout& l = m_layout;
    TDialogAreas a;
    a.Inner = I;
    a.Caption = QRectF(I.x(), I.y(), I.width(), l.CaptionHeight);
    // The body is inset by 5 on each side, while the other parts span the full inner width.
    a.Body = QRectF(I.x() + 5, I.y() + l.CaptionHeight, I.width() - 10, l.BodyHeight);
    a.Progress = QRectF(I.x(), I.y() + l.CaptionHeight + l.BodyHeight, I.width(), l.ProgressHeight);
    const double above = l.CaptionHeight + l.BodyHeight + l.ProgressHeight;
    // The buttons take whatever height remains below the caption, body and progress bar.
    a.Buttons = QRectF(I.x(), I.y() + above, I.width(), I.height() - above);
    return a;
}

void TLayeredMessageDialog::layoutButtons()
{
    const int n = m_buttons.Count();
    if (!m_form || n == 0)
        return;
    const double S = m_buttonSpacing, Wb = m_layout.ButtonWidth, Hb = m_layout.ButtonHeight;
    const bool horizontal = m_buttonLayout == blHorizontal;
    // A horizontal row needs n cells plus one trailing spacing; a column is one cell wide and n
    // cells high.
    const double neededW = horizontal ? n * Wb + S : S + Wb;
    const double neededH = horizontal ? Hb : n * Hb;
    TDialogAreas a = AreasFor(m_form->size());
    QSize size = m_form->size();
    // The form only grows when the button area is too small; it is never shrunk here.
    if (neededW > a.Buttons.width())
        size.setWidth(boundedSide(neededW + 2.0 * m_margin, kMaxPopupSide));
    if (neededH > a.Buttons.height())
        size.setHeight(boundedSide(m_layout.ProgressHeight + m_layout.BodyHeight + m_layout.CaptionHeight +
                                       neededH + 2.0 * m_margin + S,
                                   kMaxPopupSide));
    if (size != m_form->size())
        m_form->resize(size);
    // The areas are recomputed for the possibly resized form before the buttons are placed.
    a = AreasFor(size);
    QRectF area = a.Buttons;
    for (int i = 0; i < n; ++i) {
        TLayeredMessageDialogButton& b = m_buttons.Items(i);
        if (horizontal) {
            // On the first button, the area's left edge is shifted once to centre the row when
            // there is room to spare.
            if (neededW < area.width() && i == 0)
                area.moveLeft(area.x() + (area.width() - neededW) / 2);
            // Each button is Wb - S wide with S before it: with Wb 80 and S 5, buttons start 5 and
            // 85 from the area's left, each 75 wide, and are centred vertically.
            b.Rect = QRectF(area.x() + i * (Wb - S) + (i + 1) * S, area.y() + (area.height() - (Hb - S)) / 2,
                            Wb - S, Hb - S);
        } else {
            b.Rect = QRectF(area.x() + (area.width() - (Wb - S)) / 2, area.y() + i * (Hb - S) + (i + 1) * S,
                            Wb - S, Hb - S);
        }
    }
}

void TLayeredMessageDialog::Relayout()
{
    if (!m_form || m_closed)
        return;
    ComputeSize();
    m_form->resize(boundedSide(m_layout.TotalWidth, kMaxPopupSide),
                   boundedSide(m_layout.TotalHeight + 2.0 * m_margin, kMaxPopupSide));
    // layoutButtons may enlarge the form again, so the buffer is rebuilt only after it has run.
    layoutButtons();
    m_form->rebuildBuffer();
    m_form->redraw();
}

void TLayeredMessageDialog::redraw()
{
    if (m_form)
        m_form->redraw();
}

void TLayeredMessageDialog::ApplyTones(const TDialogTones& tones)
{
    // tones[0] colours the dialog fill, tones[1] the progress background and tones[2] the bar.
    // Each part uses one brush colour for both gradient ends, so it comes out flat. Only the
    // dialog fill's setters are batched, and a final Relayout follows.
    m_fill.BeginUpdate();
    m_fill.SetRoundingType(rtNone);
    m_fill.SetColor(tones[0].Brush);
    m_fill.SetColorTo(tones[0].Brush);
    m_fill.SetBorderColor(tones[0].Border);
    m_fill.EndUpdate();
    TGDIPFill& back = m_progress.BackGroundFill();
    back.SetColor(tones[1].Brush);
    back.SetColorTo(tones[1].Brush);
    back.SetBorderColor(tones[1].Border);
    TGDIPFill& bar = m_progress.ProgressFill();
    bar.SetColor(tones[2].Brush);
    bar.SetColorTo(tones[2].Brush);
    bar.SetColorMirror(tones[2].Brush);
    bar.SetColorMirrorTo(tones[2].Brush);
    bar.SetBorderColor(tones[2].Border);
    Relayout();
}

void TLayeredMessageDialog::ApplyStyle(int style)
{
    // Numbers outside the table are ignored and nothing changes.
    if (style < 0 || style >= static_cast<int>(std::size(kStyles)))
        return;
    // The rounding is set before the style 8 test, so style 8 changes only the rounding type and
    // leaves every colour as it was.
    m_fill.SetRoundingType(rtBoth);
    if (style == 8)
        return;
    const StyleRow& row = kStyles[style];
    m_fill.BeginUpdate();
    m_fill.SetColor(row.fill);
    m_fill.SetColorTo(row.fillTo);
    m_fill.SetOpacity(240);
    m_fill.SetOpacityTo(220);
    m_fill.SetBorderColor(clBlack);
    m_fill.SetRounding(5);
    m_fill.EndUpdate();
    m_captionFill.BeginUpdate();
    m_captionFill.SetColor(clWhite);
    m_captionFill.SetOpacity(100);
    m_captionFill.SetOpacityTo(0);
    m_captionFill.SetRounding(5);
    m_captionFill.SetRoundingType(rtTop);
    m_captionFill.EndUpdate();
    TGdipFont caption = m_captionFont;
    caption.Font.setPointSize(10);
    SetCaptionFont(caption);
    TGdipFont button = m_buttonFont;
    button.Font.setPointSize(8);
    SetButtonFont(button);
    m_buttonAreaFill.BeginUpdate();
    m_buttonAreaFill.SetColor(clWhite);
    m_buttonAreaFill.SetColorTo(clWhite);
    m_buttonAreaFill.SetOpacity(0);
    m_buttonAreaFill.SetOpacityTo(100);
    m_buttonAreaFill.SetRounding(5);
    m_buttonAreaFill.SetRoundingType(rtBottom);
    m_buttonAreaFill.EndUpdate();
    for (int i = 0; i < m_buttons.Count(); ++i) {
        TLayeredMessageDialogButton& b = m_buttons.Items(i);
        b.SetColor(row.fill);
        b.SetColorDown(row.fillTo);
        b.SetHoverColor(0xF5F9FA);
        // The focused colour is the normal colour lightened by 10%.
        b.SetColorFocused(LightenColor(row.fill, 10));
        // Styles 10 and 11 also set a border; other styles keep each button's current border
        // colour.
        if (style == 10)
            b.SetBorderColor(0xFDF8F1);
        else if (style == 11)
            b.SetBorderColor(0xFCEBDC);
    }
    TGDIPFill& back = m_progress.BackGroundFill();
    back.BeginUpdate();
    back.SetColor(row.back);
    back.SetColorTo(row.backTo);
    back.SetBorderColor(row.backBorder);
    back.EndUpdate();
    TGDIPFill& bar = m_progress.ProgressFill();
    bar.BeginUpdate();
    bar.SetColor(row.bar);
    bar.SetColorTo(row.barTo);
    bar.SetColorMirror(row.barMirror);
    bar.SetColorMirrorTo(row.barMirrorTo);
    bar.SetBorderColor(row.barBorder);
    // Style 12 keeps whatever mirror gradient type the bar already had.
    if (style != 12)
        bar.SetGradientMirrorType(gtVertical);
    bar.EndUpdate();
}

void TLayeredMessageDialog::Assign(const TLayeredMessageDialog& o)
{
    // Copies the layout, text, progress and size settings, but not the buttons, images, picture
    // container, timeout or form placement; one Relayout follows.
    m_margin = o.m_margin;
    m_caption = o.m_caption;
    m_captionFill.Assign(o.m_captionFill);
    m_captionHeight = o.m_captionHeight;
    m_fill.Assign(o.m_fill);
    m_htmlText.Assign(o.m_htmlText);
    m_captionLocation = o.m_captionLocation;
    m_captionLeft = o.m_captionLeft;
    m_captionTop = o.m_captionTop;
    m_captionFont = o.m_captionFont;
    m_buttonFont = o.m_buttonFont;
    m_buttonLayout = o.m_buttonLayout;
    m_buttonSpacing = o.m_buttonSpacing;
    m_enableKeyEvents = o.m_enableKeyEvents;
    m_tabStop = o.m_tabStop;
    m_progressMinimum = o.m_progressMinimum;
    m_progressMaximum = o.m_progressMaximum;
    m_progressValue = o.m_progressValue;
    m_progressHeight = o.m_progressHeight;
    m_progressWidth = o.m_progressWidth;
    m_progressPosition = o.m_progressPosition;
    m_progressVisible = o.m_progressVisible;
    m_progressTop = o.m_progressTop;
    m_progressLeft = o.m_progressLeft;
    // The progress look: both fills and the text settings.
    m_progress.BackGroundFill().Assign(o.m_progress.BackGroundFill());
    m_progress.ProgressFill().Assign(o.m_progress.ProgressFill());
    m_progress.SetFont(o.m_progress.Font());
    m_progress.SetProgressFont(o.m_progress.ProgressFont());
    m_progress.SetValueFormat(o.m_progress.ValueFormat());
    m_progress.SetValueType(o.m_progress.ValueType());
    m_progress.SetValuePosition(o.m_progress.ValuePosition());
    m_progress.SetValuePositionLeft(o.m_progress.ValuePositionLeft());
    m_progress.SetValuePositionTop(o.m_progress.ValuePositionTop());
    m_progress.SetValueVisible(o.m_progress.ValueVisible());
    m_progress.SetTransparent(o.m_progress.Transparent());
    m_progress.SetShadows(o.m_progress.Shadows());
    m_progress.SetOverlays(o.m_progress.Overlays());
    m_autoClose = o.m_autoClose;
    m_modal = o.m_modal;
    m_maximumHeight = o.m_maximumHeight;
    m_maximumWidth = o.m_maximumWidth;
    m_minimumHeight = o.m_minimumHeight;
    m_minimumWidth = o.m_minimumWidth;
    Relayout();
}

void TLayeredMessageDialog::placeForm()
{
    QWidget* owner = m_form->parentWidget();
    // The owner's screen is preferred, then the primary screen; when neither exists, the stored
    // left and top are kept.
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    QPoint at(m_dialogLeft, m_dialogTop);
    const QSize size = m_form->size();
    switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
        // QRect::center rounds down on the inclusive rectangle: a 1920 by 1080 screen at 0,0
        // centres at 959,539, so a 300 by 200 form goes to 809,439.
        if (screen)
            at = screen->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
        break;
    case poMainFormCenter:
    case poOwnerFormCenter:
        // Main-form and owner-form centring both use the form's parent widget.
        if (owner)
            at = owner->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
        else if (screen)
            at = screen->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
        break;
    // Any other position uses the stored left and top unchanged.
    default:
        break;
    }
    m_form->move(at);
}

} // namespace dialogs
