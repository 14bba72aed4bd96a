/*
 * Builds a group box of check buttons from a list of item strings and keeps an integer bitmask,
 * one bit per button, in step with their checked states. Each TCTLCheckGroupButton adds itself to
 * its group's buttons_ list when it is constructed and removes itself when it is destroyed. Its
 * OnChange goes to ButtonChanged, which recomputes the mask and fires the group's change. Group
 * setters pass their settings to the buttons through RebuildButtons or RefreshButtons, and
 * ArrangeButtons then lays the buttons out in columns inside the frame. The reading_ and applying_
 * flags hold back layout and feedback while properties are read or the value is pushed into the
 * buttons.
 */
#include "controls/ctl_check_group.h"

#include "controls/ctl_container.h"
#include "controls/ctl_global_container.h"

#include <QFocusEvent>
#include <QLoggingCategory>

namespace
{

Q_LOGGING_CATEGORY(lcCheckGroup, "controls.checkgroup")

// The mask of the checked buttons among the first n.
int checkedMask(const std::vector<TCTLCheckGroupButton*>& buttons)
{
    // Only the first 32 buttons have bits, and button i sets bit i. For example, buttons 0 and 2
    // checked give 5; a checked button 31 makes the returned int negative.
    quint32 v = 0;
    for (size_t i = 0; i < buttons.size() && i < 32; ++i)
        if (buttons[i]->Checked())
            v |= quint32(1) << i;
    return static_cast<int>(v);
}

} // namespace

// --- TCTLCheckGroupButton

TCTLCheckGroupButton::TCTLCheckGroupButton(TCTLCustomButtonGroup* group) : TCTLCheckBox(group), group_(group)
{
    // The button stays hidden until ArrangeButtons gives it bounds and shows it.
    setVisible(false);
    SetTransparent(true);
    // The button registers itself; SetButtonCount relies on this when it grows the list.
    group_->buttons_.push_back(this);
    OnChange = [this](QObject*) { group_->ButtonChanged(this); };
    // The button starts with the group's enabled state; later changes reach it through
    // EnabledChanged.
    setEnabled(group_->isEnabled());
}

TCTLCheckGroupButton::~TCTLCheckGroupButton()
{
    // The callback is cleared first, so nothing reaches the group while the button is torn down;
    // the button then removes itself from the list.
    OnChange = nullptr;
    auto& list = group_->buttons_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool TCTLCheckGroupButton::MayChange() const
{
    // Whether the check may toggle is decided by the group's CanModify.
    return group_->CanModify();
}

// --- TCTLCustomButtonGroup

TCTLCustomButtonGroup::TCTLCustomButtonGroup(QWidget* parent)
    : TCTLCustomGroupBox(parent), btnAlignment_(new TCTLGlyphTextLayout(this)),
      font3D_(new TCTL3DCaption(this))
{
    // Changes to the button layout rebuild through ItemsChanged, while changes to the 3D font or
    // the image list go through RefreshButtons.
    btnAlignment_->SetAlignment(TCTLAlignment::agCenterLeft);
    btnAlignment_->OnChange = [this](QObject*) { ItemsChanged(); };
    font3D_->OnChange = [this](QObject*) { RefreshButtons(); };
    glyphLink_.OnChange = [this](QObject*) { RefreshButtons(); };
}

TCTLCustomButtonGroup::~TCTLCustomButtonGroup()
{
    // Deleting the last button shrinks buttons_, because each button's destructor erases itself,
    // so the loop ends when the list is empty.
    MarkDestroying();
    while (!buttons_.empty())
        delete buttons_.back();
    btnAlignment_->OnChange = nullptr;
    font3D_->OnChange = nullptr;
    // Disconnecting stops the list's destroyed signal from reaching this group.
    QObject::disconnect(glyphListGone_);
    if (glyphImageList_)
        glyphImageList_->RemoveLink(&glyphLink_);
}

TCTLCheckGroupButton* TCTLCustomButtonGroup::Button(int i) const
{
    // An out-of-range index returns null.
    return i >= 0 && i < ButtonCount() ? buttons_[static_cast<size_t>(i)] : nullptr;
}

void TCTLCustomButtonGroup::SetItems(const QStringList& items)
{
    items_ = items;
    ItemsChanged();
}

void TCTLCustomButtonGroup::SetBtnAlignment(const TCTLGlyphTextLayout& v)
{
    btnAlignment_->Assign(v);
    for (TCTLCheckGroupButton* b : buttons_)
        b->SetAlignment(v);
    ArrangeButtons();
}

void TCTLCustomButtonGroup::SetItemHeight(int v)
{
    if (itemHeight_ == v)
        return;
    itemHeight_ = v;
    ArrangeButtons();
}

void TCTLCustomButtonGroup::SetItemOffset(int v)
{
    if (itemOffset_ == v)
        return;
    itemOffset_ = v;
    ArrangeButtons();
}

void TCTLCustomButtonGroup::SetColumns(int v)
{
    // The count is clamped to 1..32. Having at least one column keeps the divisions in
    // ArrangeButtons and sizeHint valid.
    v = std::clamp(v, 1, 32);
    if (columns_ == v)
        return;
    columns_ = v;
    ArrangeButtons();
}

void TCTLCustomButtonGroup::SetMultiLine(bool v)
{
    if (multiLine_ == v)
        return;
    multiLine_ = v;
    for (TCTLCheckGroupButton* b : buttons_)
        b->SetMultiLine(v);
    ArrangeButtons();
}

bool TCTLCustomButtonGroup::usesImageListGlyph() const
{
    return glyphImageList_ && glyphImageList_->IsValidIndex(glyphListIndex_, glyphImageIndex_);
}

void TCTLCustomButtonGroup::SetFlatGlyphs(bool v)
{
    if (flatGlyphs_ == v)
        return;
    flatGlyphs_ = v;
    // While loading, only the field changes; the buttons receive the setting when Loaded calls
    // RebuildButtons.
    if (IsLoading())
        return;
    for (TCTLCheckGroupButton* b : buttons_)
        b->SetFlat(v);
    ArrangeButtons();
}

void TCTLCustomButtonGroup::SetGlyphFlat(bool v)
{
    if (glyphFlat_ == v)
        return;
    glyphFlat_ = v;
    // The setting is not passed on while the image list has a valid entry for the current indexes.
    if (IsLoading() || usesImageListGlyph())
        return;
    for (TCTLCheckGroupButton* b : buttons_)
        b->SetGlyphFlat(v);
}

void TCTLCustomButtonGroup::SetGlyphSize(quint8 v)
{
    if (glyphSize_ == v)
        return;
    glyphSize_ = v;
    if (IsLoading() || usesImageListGlyph())
        return;
    for (TCTLCheckGroupButton* b : buttons_)
        b->SetGlyphSize(v);
    ArrangeButtons();
}

void TCTLCustomButtonGroup::SetUseFocusColor(bool v)
{
    if (useFocusColor_ == v)
        return;
    useFocusColor_ = v;
    // At design time the change is only stored.
    if (!IsDesigning())
        RefreshButtons();
}

void TCTLCustomButtonGroup::SetFocusStyle(TCTLGlyphTextFocusStyle v)
{
    if (focusStyle_ == v)
        return;
    focusStyle_ = v;
    if (!IsDesigning())
        RefreshButtons();
}

void TCTLCustomButtonGroup::SetFocusColor(ColorRef v)
{
    if (focusColor_ == v)
        return;
    focusColor_ = v;
    if (!IsDesigning())
        RefreshButtons();
}

void TCTLCustomButtonGroup::SetGlyphTransparent(bool v)
{
    if (glyphTransparent_ == v)
        return;
    glyphTransparent_ = v;
    RefreshButtons();
}

void TCTLCustomButtonGroup::SetGlyphTransparentColor(ColorRef v)
{
    if (glyphTransparentColor_ == v)
        return;
    glyphTransparentColor_ = v;
    RefreshButtons();
}

void TCTLCustomButtonGroup::SetGlyphImageList(TCTLCustomImageList* list)
{
    // The old list loses its link and its destroyed connection before the new one is hooked up, so
    // only one list notifies this group at a time.
    if (glyphImageList_)
        glyphImageList_->RemoveLink(&glyphLink_);
    QObject::disconnect(glyphListGone_);
    glyphImageList_ = list;
    if (list) {
        list->AddLink(&glyphLink_);
        glyphListGone_ = QObject::connect(list, &QObject::destroyed, this, [this](QObject*) {
            // The list is past its own destructor: drop the reference only.
            QObject::disconnect(glyphListGone_);
            glyphImageList_ = nullptr;
            RefreshButtons();
        });
    }
    RefreshButtons();
}

void TCTLCustomButtonGroup::SetGlyphImageIndex(int v)
{
    // A negative index is ignored and the old value is kept. The buttons refresh only when a list
    // is set.
    if (v < 0 || v == glyphImageIndex_)
        return;
    glyphImageIndex_ = v;
    if (glyphImageList_)
        RefreshButtons();
}

void TCTLCustomButtonGroup::SetGlyphListIndex(int v)
{
    if (v < 0 || v == glyphListIndex_)
        return;
    glyphListIndex_ = v;
    if (glyphImageList_)
        RefreshButtons();
}

QString TCTLCustomButtonGroup::GlyphInternal() const
{
    return WriteInternalList(glyphImageList_);
}

void TCTLCustomButtonGroup::SetGlyphInternal(const QString& reference)
{
    SetGlyphImageList(ReadInternalList(reference));
}

void TCTLCustomButtonGroup::SetHelpContextBtn(TCTLChildHelpContextID v)
{
    if (helpContextBtn_ == v)
        return;
    helpContextBtn_ = v;
    for (int i = 0; i < ButtonCount(); ++i)
        buttons_[static_cast<size_t>(i)]->HelpContext = HelpContextOf(i);
}

int TCTLCustomButtonGroup::HelpContextOf(int index) const
{
    // For example, with HelpContext 100 and ciAutoNumbered, button 0 gets 101 and button 2 gets
    // 103. Any mode other than the two listed gives 0.
    switch (helpContextBtn_) {
    case TCTLChildHelpContextID::ciSameAsParent:
        return HelpContext;
    case TCTLChildHelpContextID::ciAutoNumbered:
        return HelpContext + index + 1;
    default:
        return 0;
    }
}

void TCTLCustomButtonGroup::SetIgnoreValue(bool v)
{
    if (ignoreValue_ == v)
        return;
    ignoreValue_ = v;
    // Turning this on clears the value. Turning it off leaves the value at 0 until a button
    // changes or a value is set.
    if (v)
        value_ = 0;
}

void TCTLCustomButtonGroup::BeginRead()
{
    BeginLoad();
    // reading_ makes ItemsChanged, ArrangeButtons and RefreshButtons skip their follow-up work
    // until EndRead.
    reading_ = true;
}

void TCTLCustomButtonGroup::EndRead()
{
    reading_ = false;
    EndLoad();
}

void TCTLCustomButtonGroup::ButtonChanged(TCTLCheckGroupButton* button)
{
    // Checks set by ApplyValue come back through here, and applying_ drops them, so pushing the
    // value does not fire a change.
    if (applying_)
        return;
    const int old = value_;
    value_ = 0;
    const auto it = std::find(buttons_.begin(), buttons_.end(), button);
    // A button that is not in the list reports index -1.
    const int index = it == buttons_.end() ? -1 : static_cast<int>(it - buttons_.begin());
    // With IgnoreValue the value stays 0, and every toggle fires a change without calling Click.
    if (ignoreValue_) {
        FireChange(index);
        return;
    }
    value_ = checkedMask(buttons_);
    // Click and the change fire only when the mask actually differs from the old one.
    if (value_ != old) {
        Click();
        FireChange(index);
    }
}

void TCTLCustomButtonGroup::FireChange(int buttonIndex)
{
    // Between BeginUpdate and EndUpdate no per-button change is sent; EndUpdate sends one change
    // with index -1 instead.
    if (UpdateCount() == 0)
        DoChange(buttonIndex);
}

void TCTLCustomButtonGroup::DoChange(int buttonIndex)
{
    if (OnChange)
        OnChange(this, buttonIndex);
}

void TCTLCustomButtonGroup::ItemsChanged()
{
    if (reading_)
        return;
    // Only check groups that use the value are limited to kMaxValueItems items, because the value
    // holds one bit per item. The thrown error carries the item count.
    if (dynamic_cast<TCTLCustomCheckGroup*>(this) && !ignoreValue_ && items_.size() > kMaxValueItems)
        throw ECTLListError(
            QStringLiteral("Compte de liste hors limites (%1)").arg(items_.size()).toStdString());
    // While loading, the buttons are built later, by Loaded.
    if (!IsLoading())
        RebuildButtons();
}

void TCTLCustomButtonGroup::ArrangeButtons()
{
    if (reading_ || buttons_.empty())
        return;
    int w = width();
    int h = height();
    // AutoSize can change only the height; CanAutoSize leaves the width as it is.
    if (autoSize_ && CanAutoSize(w, h) && h != height())
        resize(w, h);
    h = height();
    const int b = FaceBevel()->Extent();
    const int c = Caption().isEmpty() ? 0 : CaptionHeight();
    const int m = std::max(b, c);
    Rect inner;
    // CaptionSide picks which edge holds the caption. That edge gets the larger of the bevel
    // extent and the caption height, and the other three edges get the bevel extent.
    switch (CaptionSide(Alignment())) {
    case 0:
        inner = {b, m, w - b, h - b};
        break;
    case 1:
        inner = {m, b, w - b, h - b};
        break;
    case 2:
        inner = {b, b, w - b, h - m};
        break;
    default:
        inner = {b, b, w - m, h - b};
        break;
    }
    inner = inner.inflated(-1, -1);
    const int count = ButtonCount();
    // Buttons fill each column from top to bottom: button i goes to column i / rows and row i %
    // rows. For example, 5 buttons in 2 columns give 3 rows, and button 3 lands in column 1, row
    // 0.
    const int rows = (count + columns_ - 1) / columns_;
    // For example, an inner width of 200, an offset of 10 and 2 columns give columns 94 pixels
    // wide.
    const int columnWidth = (inner.width() - itemOffset_) / columns_ - 1;
    // A negative item height splits the inner height, less 2 pixels, evenly between the rows.
    const int rowHeight = itemHeight_ >= 0 ? itemHeight_ : (inner.height() - 2) / rows;
    // The first row starts one pixel in, plus half of rowHeight % rows.
    const int top = inner.top + 1 + (rowHeight % rows) / 2;
    for (int i = 0; i < count; ++i) {
        TCTLCheckGroupButton* btn = buttons_[static_cast<size_t>(i)];
        btn->SetBounds(inner.left + itemOffset_ + (i / rows) * columnWidth, top + (i % rows) * rowHeight,
                       columnWidth, rowHeight);
        btn->setVisible(true);
    }
}

void TCTLCustomButtonGroup::RefreshButtons()
{
    // The buttons are rebuilt even while reading; only the layout notification and the repaint
    // wait until reading ends.
    RebuildButtons();
    if (reading_)
        return;
    ControlChanged();
    for (TCTLCheckGroupButton* b : buttons_)
        b->update();
}

bool TCTLCustomButtonGroup::CanAutoSize(int&, int& newHeight) const
{
    if (buttons_.empty() || itemHeight_ <= 0)
        return false;
    const int extent = FaceBevel()->Extent();
    // Every button counts as its own row here. For example, a bevel extent of 2, no caption and 4
    // buttons of height 20 give 4 + 4 * 21 = 88.
    newHeight =
        (Caption().isEmpty() ? 2 * extent : CaptionHeight() + extent) + ButtonCount() * (itemHeight_ + 1);
    return true;
}

QSize TCTLCustomButtonGroup::sizeHint() const
{
    if (buttons_.empty())
        return TCTLCustomGroupBox::sizeHint();
    QSize button(0, 0);
    // Every button is given the widest and tallest hint among them, and a fixed item height
    // replaces the hinted height.
    for (const TCTLCheckGroupButton* b : buttons_)
        button = button.expandedTo(b->sizeHint());
    if (itemHeight_ >= 0)
        button.setHeight(itemHeight_);
    const int count = ButtonCount();
    const int rows = (count + columns_ - 1) / columns_;
    const int b = FaceBevel()->Extent();
    const int m = std::max(b, Caption().isEmpty() ? 0 : CaptionHeight());
    // The inner rectangle is 1 in from the frame, the buttons 1 below its top.
    const QSize needed(2 * b + 2 + itemOffset_ + columns_ * (button.width() + 1),
                       m + b + 3 + rows * button.height());
    return needed.expandedTo(TCTLCustomGroupBox::minimumSizeHint());
}

void TCTLCustomButtonGroup::SetTabStop(bool v)
{
    TCTLCustomGroupBox::SetTabStop(v);
    for (TCTLCheckGroupButton* b : buttons_)
        b->SetTabStop(v);
}

void TCTLCustomButtonGroup::SetAutoSize(bool v)
{
    if (autoSize_ == v)
        return;
    autoSize_ = v;
    ArrangeButtons();
}

void TCTLCustomButtonGroup::EndUpdate(bool notify)
{
    // The base update is ended without notifying; the group sends one change with index -1 when
    // notify is set.
    TCTLCustomGroupBox::EndUpdate(false);
    if (notify)
        DoChange(-1);
}

void TCTLCustomButtonGroup::ControlChanged()
{
    TCTLCustomGroupBox::ControlChanged();
    ArrangeButtons();
}

void TCTLCustomButtonGroup::ObjectChanged(QObject* changed)
{
    TCTLCustomGroupBox::ObjectChanged(changed);
    ArrangeButtons();
}

void TCTLCustomButtonGroup::ThemeChanged()
{
    TCTLCustomGroupBox::ThemeChanged();
    RebuildButtons();
}

void TCTLCustomButtonGroup::Loaded()
{
    TCTLCustomGroupBox::Loaded();
    RebuildButtons();
}

void TCTLCustomButtonGroup::EnabledChanged()
{
    TCTLCustomGroupBox::EnabledChanged();
    for (TCTLCheckGroupButton* b : buttons_)
        b->setEnabled(isEnabled());
}

void TCTLCustomButtonGroup::FontChanged()
{
    TCTLCustomGroupBox::FontChanged();
    ArrangeButtons();
}

void TCTLCustomButtonGroup::TextChanged()
{
    TCTLCustomGroupBox::TextChanged();
    ArrangeButtons();
}

void TCTLCustomButtonGroup::resizeEvent(QResizeEvent* e)
{
    TCTLCustomGroupBox::resizeEvent(e);
    ArrangeButtons();
}

void TCTLCustomButtonGroup::focusInEvent(QFocusEvent* e)
{
    TCTLCustomGroupBox::focusInEvent(e);
    // When tabbing forward, focus goes to the first button if that button can take it; otherwise
    // the group keeps the focus.
    if (!buttons_.empty() && e->reason() != Qt::BacktabFocusReason) {
        TCTLCheckGroupButton* first = buttons_.front();
        if (first->isEnabled() && first->isVisible() && first->focusPolicy() != Qt::NoFocus)
            first->setFocus(e->reason());
        return;
    }
    // Tabbing backwards (or an empty group): the focus moves on past it.
    focusNextPrevChild(e->reason() != Qt::BacktabFocusReason);
}

// --- TCTLCustomCheckGroup

TCTLCustomCheckGroup::TCTLCustomCheckGroup(QWidget* parent) : TCTLCustomButtonGroup(parent)
{
    // Check groups start with opaque glyphs.
    SetGlyphTransparent(false);
}

void TCTLCustomCheckGroup::SetGlyphNumber(quint8 v)
{
    if (glyphNumber_ == v)
        return;
    glyphNumber_ = v;
    RefreshButtons();
}

void TCTLCustomCheckGroup::SetButtonCount(int n)
{
    auto& buttons = Buttons();
    // Each new button adds itself to the list, so the size grows by one with each construction.
    while (static_cast<int>(buttons.size()) < n)
        new TCTLCheckGroupButton(this); // registers itself
    while (static_cast<int>(buttons.size()) > n) {
        TCTLCheckGroupButton* last = buttons.back();
        // Focus is moved off a button before it is deleted: to the group if the group can take
        // focus, otherwise to the parent.
        if (last->hasFocus()) {
            if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible())
                setFocus();
            else if (parentWidget())
                parentWidget()->setFocus();
        }
        delete last; // unregisters itself
    }
}

void TCTLCustomCheckGroup::RebuildButtons()
{
    SetButtonCount(static_cast<int>(Items().size()));
    for (int i = 0; i < ButtonCount(); ++i) {
        TCTLCheckGroupButton* b = Button(i);
        // Painting is suspended while the properties are copied. The catch resumes painting before
        // rethrowing, so a setter that throws does not leave the button frozen.
        b->SuspendPainting(true);
        try {
            b->SetCaption(Items().at(i));
            b->SetAlignment(*BtnAlignment());
            b->SetGlyphTransparent(GlyphTransparent());
            b->SetGlyphTransparentColor(GlyphTransparentColor());
            b->SetGlyphSize(GlyphSize());
            b->SetGlyphFlat(GlyphFlat());
            b->SetImageList(GlyphImageList());
            b->SetParentColor(true);
            b->SetGlyphNumber(glyphNumber_);
            b->SetListIndex(GlyphListIndex());
            b->SetImageIndex(GlyphImageIndex());
            b->SetFocusStyle(FocusStyle());
            b->SetFocusColor(FocusColor());
            b->SetUseFocusColor(UseFocusColor());
            b->SetFont3D(*Font3D());
            b->SetUseBitmap(UseBitmap());
            b->SetMultiLine(MultiLine());
            b->SetFlat(FlatGlyphs());
            b->SetCtlXP(CtlXP());
            b->SetTabStop(TabStop());
            b->HelpContext = HelpContextOf(i);
        } catch (...) {
            b->SuspendPainting(false);
            throw;
        }
        b->SuspendPainting(false);
    }
    // The value is applied once the captions are set, and then the layout is redone for the new
    // number of buttons.
    ApplyValue();
    ArrangeButtons();
}

void TCTLCustomCheckGroup::ApplyValue()
{
    // applying_ stops the OnChange callbacks this causes from recomputing the value and firing
    // changes.
    SetApplying(true);
    // A negative value is treated as 0.
    const int v = std::max(0, Value());
    if (!IgnoreValue())
        for (int i = 0; i < ButtonCount(); ++i) {
            TCTLCheckGroupButton* b = Button(i);
            // Buttons past the 32nd have no bit and are always unchecked. For example, a value of
            // 6 checks buttons 1 and 2.
            const quint32 bit = i < 32 ? quint32(1) << i : 0;
            b->SuspendPainting(true);
            b->SetChecked(bit && (quint32(v) & bit) == bit);
            b->SuspendPainting(false);
        }
    SetApplying(false);
}

// --- TCTLCheckGroup

TCTLCheckGroup::TCTLCheckGroup(QWidget* parent) : TCTLCustomCheckGroup(parent) {}

void TCTLCheckGroup::SetValue(int v)
{
    // With IgnoreValue any value is stored as 0. While reading, the checks are not applied;
    // RebuildButtons applies them once loading ends.
    SetValueField(IgnoreValue() ? 0 : v);
    if (!Reading())
        ApplyValue();
}

void TCTLCheckGroup::SetItemChecked(int index, bool state)
{
    TCTLCheckGroupButton* b = Button(index);
    // An invalid index or an unchanged state does nothing.
    if (!b || b->Checked() == state)
        return;
    b->SetChecked(state);
    // The value is recomputed from all the buttons, or left at 0 when the value is ignored.
    SetValueField(0);
    if (!IgnoreValue())
        SetValueField(checkedMask(Buttons()));
}

bool TCTLCheckGroup::GetItemChecked(int index) const
{
    const TCTLCheckGroupButton* b = Button(index);
    return b && b->Checked();
}

void TCTLCheckGroup::Click()
{
    // The signal is emitted after the base Click has run.
    TCTLCustomCheckGroup::Click();
    emit clicked();
}

void TCTLCheckGroup::DoChange(int buttonIndex)
{
    TCTLCustomCheckGroup::DoChange(buttonIndex);
    emit changed(buttonIndex);
}

void TCTLCheckGroup::setItemsProperty(const QStringList& items)
{
    // List errors from ItemsChanged are logged instead of escaping the property setter.
    try {
        SetItems(items);
    } catch (const ECTLListError& e) {
        qCWarning(lcCheckGroup) << objectName() << e.what();
    }
}
