/*
 * Copies setting objects of the same kind into each other, turns colours into names, and matches a
 * control's state against a shared table to pick a face. BuildStateTable fills two function-local
 * lists, a pattern table and a list of class names, and FreeStateTable empties them; lookups made
 * while the table is empty find nothing. FaceStateKey reads a widget into a key of on/off codes,
 * FaceStateEntry returns the first table row whose pattern fits it, and
 * TCTLFaceController::FaceItem returns its own item stored under exactly that row's pattern.
 */
#include "controls/ctl_face.h"

#include <QWidget>
#include <algorithm>

using namespace platform::gdi;

// --- setting objects

bool TCTLFontObject::Assign(const TCTLObject& source)
{
    // A source of another type goes to the base class Assign, whose result is returned.
    const auto* src = dynamic_cast<const TCTLFontObject*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    // Goes through SetFont rather than writing the field directly.
    SetFont(src->font_);
    return true;
}

bool TCTLColorObject::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLColorObject*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    // Copies the colour, then signals one change.
    color_ = src->color_;
    NotifyChange();
    return true;
}

QString TCTLColorObject::SummaryText() const
{
    return ColorToString(color_);
}

bool TCTLCtlSettings::Setting(int index) const
{
    // Index 0 is transparent_ and 1 is ctlXP_; any other index reads false, and SetSetting ignores
    // it.
    return index == 0 ? transparent_ : index == 1 ? ctlXP_ : false;
}

void TCTLCtlSettings::SetSetting(int index, bool v)
{
    if (index == 0)
        SetField(transparent_, v);
    else if (index == 1)
        SetField(ctlXP_, v);
}

bool TCTLCtlSettings::Assign(const TCTLObject& source)
{
    const auto* src = dynamic_cast<const TCTLCtlSettings*>(&source);
    if (!src)
        return TCTLObject::Assign(source);
    // Both fields are written directly and one change is signalled for the pair.
    transparent_ = src->transparent_;
    ctlXP_ = src->ctlXP_;
    NotifyChange();
    return true;
}

QString TCTLCtlSettings::SummaryText() const
{
    const auto text = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    // Gives, for example, "Transp.: True, CtlXP: False".
    return QStringLiteral("Transp.: %1, CtlXP: %2").arg(text(transparent_), text(ctlXP_));
}

QString ColorToString(ColorRef c)
{
    struct Named {
        ColorRef value;
        const char* name;
    };
    // A function-local static, so the system colour entries are read once, on the first call, and
    // later calls reuse those values.
    static const Named names[] = {
        {0x000000, "clBlack"},
        {0x000080, "clMaroon"},
        {0x008000, "clGreen"},
        {0x008080, "clOlive"},
        {0x800000, "clNavy"},
        {0x800080, "clPurple"},
        {0x808000, "clTeal"},
        {0x808080, "clGray"},
        {0xC0C0C0, "clSilver"},
        {0x0000FF, "clRed"},
        {0x00FF00, "clLime"},
        {0x00FFFF, "clYellow"},
        {0xFF0000, "clBlue"},
        {0xFF00FF, "clFuchsia"},
        {0xFFFF00, "clAqua"},
        {0xFFFFFF, "clWhite"},
        {0xC0DCC0, "clMoneyGreen"},
        {0xF0CAA6, "clSkyBlue"},
        {0xF0FBFF, "clCream"},
        {0xA4A0A0, "clMedGray"},
        {sysColorRef(COLOR_SCROLLBAR), "clScrollBar"},
        {sysColorRef(COLOR_BACKGROUND), "clBackground"},
        {sysColorRef(COLOR_ACTIVECAPTION), "clActiveCaption"},
        {sysColorRef(COLOR_INACTIVECAPTION), "clInactiveCaption"},
        {sysColorRef(COLOR_MENU), "clMenu"},
        {sysColorRef(COLOR_WINDOW), "clWindow"},
        {sysColorRef(COLOR_WINDOWFRAME), "clWindowFrame"},
        {sysColorRef(COLOR_MENUTEXT), "clMenuText"},
        {sysColorRef(COLOR_WINDOWTEXT), "clWindowText"},
        {sysColorRef(COLOR_CAPTIONTEXT), "clCaptionText"},
        {sysColorRef(COLOR_ACTIVEBORDER), "clActiveBorder"},
        {sysColorRef(COLOR_INACTIVEBORDER), "clInactiveBorder"},
        {sysColorRef(COLOR_APPWORKSPACE), "clAppWorkSpace"},
        {sysColorRef(COLOR_HIGHLIGHT), "clHighlight"},
        {sysColorRef(COLOR_HIGHLIGHTTEXT), "clHighlightText"},
        {sysColorRef(COLOR_BTNFACE), "clBtnFace"},
        {sysColorRef(COLOR_BTNSHADOW), "clBtnShadow"},
        {sysColorRef(COLOR_GRAYTEXT), "clGrayText"},
        {sysColorRef(COLOR_BTNTEXT), "clBtnText"},
        {sysColorRef(COLOR_INACTIVECAPTIONTEXT), "clInactiveCaptionText"},
        {sysColorRef(COLOR_BTNHIGHLIGHT), "clBtnHighlight"},
        {sysColorRef(COLOR_3DDKSHADOW), "cl3DDkShadow"},
        {sysColorRef(COLOR_3DLIGHT), "cl3DLight"},
        {sysColorRef(COLOR_INFOTEXT), "clInfoText"},
        {sysColorRef(COLOR_INFOBK), "clInfoBk"},
        {sysColorRef(COLOR_HOTLIGHT), "clHotLight"},
        {sysColorRef(COLOR_GRADIENTACTIVECAPTION), "clGradientActiveCaption"},
        {sysColorRef(COLOR_GRADIENTINACTIVECAPTION), "clGradientInactiveCaption"},
        {sysColorRef(COLOR_MENUHILIGHT), "clMenuHighlight"},
        {sysColorRef(COLOR_MENUBAR), "clMenuBar"},
        {clNone, "clNone"},
        {0x20000000, "clDefault"},
    };
    // The first matching entry wins, so a system colour equal to an earlier fixed value gets the
    // fixed name.
    for (const Named& n : names)
        if (n.value == c)
            return QLatin1String(n.name);
    // Unnamed values print as $ plus eight uppercase hex digits, zero padded: 0x123 gives
    // $00000123.
    return QStringLiteral("$%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

// --- state table

namespace
{

std::vector<TCTLStateEntry>& table()
{
    // Created empty on first use and shared by every caller; filled only by BuildStateTable.
    static std::vector<TCTLStateEntry> t;
    return t;
}

QStringList& registered()
{
    static QStringList names;
    return names;
}

} // namespace

void BuildStateTable()
{
    // In a pattern 0 matches either state, 1 only a set condition and 2 only a clear one, the
    // codes FaceStateKey produces. Rows are scanned top down, so an earlier row wins when several
    // fit. Calling again replaces both lists.
    table() = {
        {{0, 0, 0, 0, 0, 0, 1}, QStringLiteral("Disabled")},
        {{0, 0, 0, 0, 0, 1, 2}, QStringLiteral("Error")},
        {{1, 0, 0, 0, 0, 2, 2}, QStringLiteral("Focused")},
        {{2, 0, 0, 0, 1, 2, 2}, QStringLiteral("ReadOnly")},
        {{2, 1, 0, 0, 2, 2, 2}, QStringLiteral("Hot")},
        {{2, 2, 1, 0, 2, 2, 2}, QStringLiteral("Pressed")},
        {{2, 2, 2, 1, 2, 2, 2}, QStringLiteral("Modified")},
        {{2, 2, 2, 2, 2, 2, 2}, QStringLiteral("Normal")},
    };
    registered() = {QStringLiteral("TCTLBevel"),       QStringLiteral("TCTL3DCaption"),
                    QStringLiteral("TCTLFxCaption"),   QStringLiteral("TCTLFillObject"),
                    QStringLiteral("TFont"),           QStringLiteral("TCTLBitmapEffectObject"),
                    QStringLiteral("TCTLColorObject"), QStringLiteral("TCTLCtlSettings")};
}

void FreeStateTable()
{
    // Afterwards every FaceStateEntry lookup returns nullptr, and pointers it returned earlier no
    // longer refer to entries.
    table().clear();
    registered().clear();
}

const std::vector<TCTLStateEntry>& StateTable()
{
    return table();
}

const QStringList& RegisteredFaceClasses()
{
    return registered();
}

TCTLStateKey FaceStateKey(const QWidget* control)
{
    const auto* st = dynamic_cast<const ICTLControlState*>(control);
    // Each position is 1 when its condition holds and 2 when not, never 0, so only patterns use
    // the wildcard.
    const auto key = [](bool on) -> quint8 { return on ? 1 : 2; };
    TCTLStateKey k{};
    k[spFocused] = key(control && control->hasFocus());
    // A widget without ICTLControlState, or a null control, reports these positions as clear.
    k[spMouseAbove] = key(st && st->MouseAbove());
    k[spDown] = key(st && st->Down());
    k[spModified] = key(st && st->Modified());
    k[spReadOnly] = key(st && st->ReadOnly());
    k[spWrongData] = key(st && st->WrongData());
    k[spDisabled] = key(control && !control->isEnabled());
    return k;
}

const TCTLStateEntry* FaceStateEntry(const TCTLStateKey& key)
{
    // Returns a pointer into the shared table, which BuildStateTable replaces and FreeStateTable
    // empties.
    for (const TCTLStateEntry& e : table()) {
        bool match = true;
        for (int i = 0; i < kStatePositions && match; ++i)
            match = e.Pattern[i] == 0 || e.Pattern[i] == key[i];
        if (match)
            return &e;
    }
    return nullptr;
}

// --- TCTLFaceController

TCTLFaceController::~TCTLFaceController()
{
    // Runs before the deletes; UnregisterControl returns early whenever ComponentState has
    // csDestroying.
    MarkDestroying();
    for (TCTLFaceItem& item : items_)
        qDeleteAll(item.Objects);
}

TCTLFaceItem& TCTLFaceController::AddItem(const TCTLStateKey& pattern, std::vector<TCTLObject*> objects)
{
    // Clears each object's parent so ownership rests with this controller's destructor.
    for (TCTLObject* o : objects)
        o->setParent(nullptr);
    items_.push_back({pattern, std::move(objects)});
    return items_.back();
}

void TCTLFaceController::RegisterControl(QWidget* control)
{
    // Null and already registered widgets are ignored, so the list holds no duplicates.
    if (control && std::find(controls_.begin(), controls_.end(), control) == controls_.end())
        controls_.push_back(control);
}

void TCTLFaceController::UnregisterControl(QWidget* control)
{
    if (ComponentState() & csDestroying)
        return;
    // Removes every occurrence of the widget.
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

const TCTLFaceItem* TCTLFaceController::FaceItem(const QWidget* control) const
{
    // The control's key picks the first matching table row, then the item whose pattern equals
    // that row's pattern in every position is returned; nullptr if either step finds nothing.
    const TCTLStateEntry* entry = FaceStateEntry(FaceStateKey(control));
    if (!entry)
        return nullptr;
    for (const TCTLFaceItem& item : items_)
        if (item.Pattern == entry->Pattern)
            return &item;
    return nullptr;
}
