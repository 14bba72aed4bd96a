#include "skin/skin_message.h"
#include "skin/skin_select.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_form.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QSet>
#include <QSizeGrip>
#include <QWidget>

namespace skin
{

namespace
{

using K = TSkinnerKind;

// Skinners that paint the whole widget, inner widgets included.
bool paintsInside(K kind)
{
    switch (kind) {
    case K::Button:
    case K::CheckBox:
    case K::RadioButton:
    case K::ComboBox:
    case K::DateTime:
    case K::Edit:
    case K::ProgressBar:
    case K::TrackBar:
    case K::ScControl:
    case K::Header:
        return true;
    default:
        return false;
    }
}

bool isSkinned(QWidget* w, TSkinnedForm* form)
{
    if (form && form->FindSkinControl(w))
        return true;
    return SendSkinMessage(w, SKINMSG_ISSKINNED) == 1;
}

// The walk over every control of a window; each is visited once.
struct TDiscovery {
    TSkinnedForm* form;
    TSkinSet* data;
    TSelectionGates gates;
    QSet<QWidget*> visited;

    int children(QWidget* parent, const TSkinnerChoice* forced = nullptr);
    int control(QWidget* w);
    bool hook(QWidget* w, const TControlInfo& info);
    [[nodiscard]] bool innerParts(QWidget* w) const;
};

// Whether the control's children are its own inner parts (a combo box's
// edit, a spin box's buttons), painted by its skinner whatever the gates
// and the tag say: those are not controls of the window.
bool TDiscovery::innerParts(QWidget* w) const
{
    TControlInfo info = DescribeWidget(w);
    if (info.tag == gates.disableTag)
        info.tag = gates.disableTag == 0 ? 1 : 0;
    TSelectionGates all = gates;
    all.controls = ~0u;
    all.hasTabs = true;
    return paintsInside(SelectSkinner(info, all).kind);
}

int TDiscovery::children(QWidget* parent, const TSkinnerChoice* forced)
{
    int count = 0;
    const auto list = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : list) {
        if (child->isWindow())
            continue;
        if (forced && !visited.contains(child)) {
            visited.insert(child);
            if (!isSkinned(child, form) && DescribeWidget(child).tag != gates.disableTag &&
                CreateSkinner(*forced, child, form, data))
                ++count;
            if (!innerParts(child))
                count += children(child);
            continue;
        }
        count += control(child);
    }
    return count;
}

// The application's OnSkinControl handler: true when it gave an object.
bool TDiscovery::hook(QWidget* w, const TControlInfo& info)
{
    if (!data->OnSkinControl || info.tag == gates.disableTag)
        return false;
    QObject* given = nullptr;
    data->OnSkinControl(form, data, w->parentWidget(), w, info.className.toUpper(), given);
    if (!given)
        return false;
    if (auto* skinner = qobject_cast<TSkinControl*>(given); skinner && !skinner->Attached)
        skinner->AttachControl(form, data, skinner->UseSkinColor, nullptr);
    return true;
}

int TDiscovery::control(QWidget* w)
{
    if (visited.contains(w))
        return 0;
    visited.insert(w);
    int count = 0;
    const TControlInfo info = DescribeWidget(w);
    if (!isSkinned(w, form) && !hook(w, info)) {
        const TSkinnerChoice choice = SelectSkinner(info, gates);
        if (choice.children == cpDisable) {
            // A radio or check group keeps its buttons plain as well.
            for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                child->setProperty("Tag", gates.disableTag);
        } else {
            TSkinnerChoice childChoice;
            childChoice.kind = choice.children == cpRadioChildren ? K::RadioButton : K::CheckBox;
            if (choice.children == cpRadioChildren || choice.children == cpCheckChildren)
                count += children(w, &childChoice);
            else if (choice.children == cpBefore)
                count += children(w);
            if (choice.transparent)
                SetPropFromText(w, "Transparent", QStringLiteral("True"));
            if (CreateSkinner(choice, w, form, data))
                ++count;
        }
    }
    // Every control of the window is visited, also inside a control left
    // plain by its tag or its gate.
    if (!innerParts(w))
        count += children(w);
    return count;
}

} // namespace

TSkinControl* CreateSkinner(const TSkinnerChoice& choice, QWidget* widget, TSkinnedForm* form, TSkinSet* data)
{
    TSkinControl* s = nullptr;
    switch (choice.kind) {
    case K::Button:
    case K::BitButton:
    case K::SpeedButton:
    case K::MenuButton:
        s = new TSkinButton(widget);
        break;
    case K::CheckBox:
        s = new TSkinCheckBox(widget, false);
        break;
    case K::RadioButton:
        s = new TSkinRadioButton(widget);
        break;
    case K::GroupBox:
        s = new TSkinGroupBox(widget);
        break;
    case K::Box:
    case K::BoxH:
    case K::TabSheet:
        s = new TSkinBox(widget);
        break;
    case K::StatusBar:
        s = new TSkinStatusBar(widget);
        break;
    case K::Header:
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            auto* h = new TSkinHeader(widget);
            h->AttachHeader(header, form, data);
            return h;
        }
        return nullptr;
    case K::ScControl:
        s = new TSkinScControl(widget);
        break;
    case K::Scrollbar:
    case K::CheckList: {
        auto* sb = choice.kind == K::CheckList ? new TSkinCheckList(widget) : new TSkinScrollbar(widget);
        sb->HasBorder = choice.variant != 1;
        s = sb;
        break;
    }
    case K::Tab:
    case K::TabBtn:
    case K::PageEx:
        if (!qobject_cast<QTabWidget*>(widget)) {
            s = new TSkinTabBar(widget);
            break;
        }
        s = new TSkinTab(widget);
        break;
    case K::ProgressBar:
        s = new TSkinProgress(widget);
        break;
    case K::TrackBar:
        s = new TSkinTrackBar(widget);
        break;
    case K::Edit:
        s = new TSkinEdit(widget);
        break;
    case K::UpDown:
        s = new TSkinUpDown(widget);
        break;
    case K::ComboBox: {
        auto* c = new TSkinComBox(widget);
        c->BorderOnly = choice.borderOnly;
        s = c;
        break;
    }
    case K::DateTime:
        s = new TSkinDateTime(widget);
        break;
    case K::Sizer:
        // A status bar's own grip too: the bar's skinner draws it, its
        // sizer bounds its drag.
        if (!qobject_cast<QSizeGrip*>(widget))
            return nullptr;
        s = new TSkinSizer(widget);
        break;
    case K::None:
    case K::MediaPlayer:
    case K::ObjImage:
    case K::Tab31:
        // None of our widgets is one of these kinds (media players, the glyph
        // families of foreign check groups, old-style tab sets): no skinner.
        return nullptr;
    }
    s->Variant = choice.variant;
    s->AttachControl(form, data, choice.useSkinColor, nullptr);
    return s;
}

int SkinChildControls(QWidget* window, TSkinnedForm* form, TSkinSet* data)
{
    if (!window || !data)
        return 0;
    TDiscovery walk{form, data, GatesOf(*data), {}};
    return walk.children(window);
}

} // namespace skin
