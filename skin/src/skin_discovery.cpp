#include "skin/skin_message.h"
#include "skin/skin_select.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skin/skinned_form.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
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

int skinWidget(QWidget* w, TSkinnedForm* form, TSkinSet* data, const TSelectionGates& gates);

int skinChildren(QWidget* parent, TSkinnedForm* form, TSkinSet* data, const TSelectionGates& gates,
                 const TSkinnerChoice* forced = nullptr)
{
    int count = 0;
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow())
            continue;
        if (forced) {
            if (CreateSkinner(*forced, child, form, data))
                ++count;
            continue;
        }
        count += skinWidget(child, form, data, gates);
    }
    return count;
}

int skinWidget(QWidget* w, TSkinnedForm* form, TSkinSet* data, const TSelectionGates& gates)
{
    if (isSkinned(w, form))
        return 0;
    const TSkinnerChoice choice = SelectSkinner(DescribeWidget(w), gates);
    if (choice.children == cpDisable) {
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setProperty("Tag", gates.disableTag);
        return 0;
    }
    if (choice.decided && choice.kind == K::None && choice.children == cpNone)
        return 0;
    int count = 0;
    TSkinnerChoice childChoice;
    childChoice.kind = choice.children == cpRadioChildren ? K::RadioButton : K::CheckBox;
    if (choice.children == cpRadioChildren || choice.children == cpCheckChildren)
        count += skinChildren(w, form, data, gates, &childChoice);
    else if (choice.children == cpBefore)
        count += skinChildren(w, form, data, gates);
    if (CreateSkinner(choice, w, form, data))
        ++count;
    if (choice.children == cpAfter ||
        (choice.kind != K::None && !paintsInside(choice.kind) && choice.children == cpNone) ||
        (choice.kind == K::None && !choice.decided))
        count += skinChildren(w, form, data, gates);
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
        auto* sb = new TSkinScrollbar(widget);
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
    case K::None:
    case K::MediaPlayer:
    case K::ObjImage:
    case K::Tab31:
    case K::Sizer:
        // None of our widgets is one of these kinds (media players, the glyph
        // families of foreign check groups, old-style tab sets, size grips
        // drawn by their window, MDI clients and children): no skinner.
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
    return skinChildren(window, form, data, GatesOf(*data));
}

} // namespace skin
