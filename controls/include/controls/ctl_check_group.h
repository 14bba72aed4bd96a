#pragma once
// Check groups: a captioned group box with one check box per line of its
// Items, laid out in columns, whose checked states are one bit mask, Value.
#include "controls/ctl_button.h"

#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

// A list count the group cannot hold.
class ECTLListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class TCTLChildHelpContextID : quint8 { ciDefault, ciSameAsParent, ciAutoNumbered };

// Sender = the group; ButtonIndex = the button that changed, -1 at the end
// of an update.
using TCTLChildBtnClick = std::function<void(QObject* sender, int buttonIndex)>;

class TCTLCustomButtonGroup;

class TCTLCheckGroupButton : public TCTLCheckBox
{
public:
    // Registers with the group and becomes its child, hidden until placed.
    explicit TCTLCheckGroupButton(TCTLCustomButtonGroup* group);
    ~TCTLCheckGroupButton() override;

    [[nodiscard]] TCTLCustomButtonGroup* Group() const { return group_; }
    bool MayChange() const override;

private:
    TCTLCustomButtonGroup* group_;
};

class TCTLCustomButtonGroup : public TCTLCustomGroupBox
{
public:
    // Most items a check group holds while it keeps a value.
    static constexpr int kMaxValueItems = 31;

    explicit TCTLCustomButtonGroup(QWidget* parent = nullptr);
    ~TCTLCustomButtonGroup() override;

    TCTLChildBtnClick OnChange;

    [[nodiscard]] const QStringList& Items() const { return items_; }
    // The list's change notification rebuilds the buttons (it may throw
    // ECTLListError; the list keeps the new lines then).
    void SetItems(const QStringList& items);
    [[nodiscard]] int ButtonCount() const { return static_cast<int>(buttons_.size()); }
    [[nodiscard]] TCTLCheckGroupButton* Button(int i) const;

    [[nodiscard]] TCTLGlyphTextLayout* BtnAlignment() const { return btnAlignment_; }
    void SetBtnAlignment(const TCTLGlyphTextLayout& v);
    [[nodiscard]] int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int v);
    [[nodiscard]] int ItemOffset() const { return itemOffset_; }
    void SetItemOffset(int v);
    [[nodiscard]] int Columns() const { return columns_; }
    // Kept within 1 to 32.
    void SetColumns(int v);
    [[nodiscard]] bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool v);
    [[nodiscard]] bool FlatGlyphs() const { return flatGlyphs_; }
    void SetFlatGlyphs(bool v);
    [[nodiscard]] bool GlyphFlat() const { return glyphFlat_; }
    void SetGlyphFlat(bool v);
    [[nodiscard]] quint8 GlyphSize() const { return glyphSize_; }
    void SetGlyphSize(quint8 v);
    [[nodiscard]] bool UseBitmap() const { return useBitmap_; }
    void SetUseBitmap(bool v) { useBitmap_ = v; }
    [[nodiscard]] bool UseFocusColor() const { return useFocusColor_; }
    void SetUseFocusColor(bool v);
    [[nodiscard]] bool ReadOnly() const override { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }
    [[nodiscard]] TCTL3DCaption* Font3D() const { return font3D_; }
    void SetFont3D(const TCTL3DCaption& v) { font3D_->Assign(v); }
    [[nodiscard]] TCTLGlyphTextFocusStyle FocusStyle() const { return focusStyle_; }
    void SetFocusStyle(TCTLGlyphTextFocusStyle v);
    [[nodiscard]] ColorRef FocusColor() const { return focusColor_; }
    void SetFocusColor(ColorRef v);
    [[nodiscard]] bool GlyphTransparent() const { return glyphTransparent_; }
    void SetGlyphTransparent(bool v);
    [[nodiscard]] ColorRef GlyphTransparentColor() const { return glyphTransparentColor_; }
    void SetGlyphTransparentColor(ColorRef v);
    [[nodiscard]] TCTLCustomImageList* GlyphImageList() const { return glyphImageList_; }
    void SetGlyphImageList(TCTLCustomImageList* list);
    [[nodiscard]] int GlyphImageIndex() const { return glyphImageIndex_; }
    void SetGlyphImageIndex(int v);
    [[nodiscard]] int GlyphListIndex() const { return glyphListIndex_; }
    void SetGlyphListIndex(int v);
    // The glyph list's reference when it lives in the global container
    // (stored as "GlyphInternal"); empty otherwise.
    [[nodiscard]] QString GlyphInternal() const;
    void SetGlyphInternal(const QString& reference);
    [[nodiscard]] TCTLChildHelpContextID HelpContextBtn() const { return helpContextBtn_; }
    void SetHelpContextBtn(TCTLChildHelpContextID v);
    [[nodiscard]] bool IgnoreValue() const { return ignoreValue_; }
    void SetIgnoreValue(bool v);
    [[nodiscard]] int Value() const { return value_; }

    [[nodiscard]] bool Applying() const { return applying_; }
    [[nodiscard]] bool Reading() const { return reading_; }
    // Streaming: while reading, Value is only stored; EndRead builds the
    // buttons, applies Value and lays them out.
    void BeginRead();
    void EndRead();

    virtual void SetButtonCount(int n) = 0;
    virtual void RebuildButtons() = 0;
    [[nodiscard]] virtual int GetValue() const { return value_; }
    [[nodiscard]] virtual bool CanModify() const { return !readOnly_; }
    void ButtonChanged(TCTLCheckGroupButton* button);
    void ItemsChanged();
    void ArrangeButtons();
    void RefreshButtons();
    // The height that fits the rows, when ItemHeight is set and there are
    // buttons.
    [[nodiscard]] bool CanAutoSize(int& newWidth, int& newHeight) const;
    // Room for every button at its own size hint (or ItemHeight), in the
    // columns, inside the frame and under the caption.
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }
    // With AutoSize and a fixed ItemHeight the group takes the height of
    // its rows.
    // The buttons take the group's TabStop.
    void SetTabStop(bool v) override;
    [[nodiscard]] bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool v);
    void EndUpdate(bool notify = true) override;
    void ControlChanged() override;
    void ObjectChanged(QObject* changed) override;
    void ThemeChanged() override;

protected:
    friend class TCTLCheckGroupButton;
    std::vector<TCTLCheckGroupButton*>& Buttons() { return buttons_; }
    void SetValueField(int v) { value_ = v; }
    void SetApplying(bool v) { applying_ = v; }
    [[nodiscard]] int HelpContextOf(int index) const;
    // OnChange, unless inside an update.
    void FireChange(int buttonIndex);
    virtual void DoChange(int buttonIndex);

    void Loaded() override;
    void EnabledChanged() override;
    void FontChanged() override;
    void TextChanged() override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    [[nodiscard]] bool usesImageListGlyph() const;

    TCTLGlyphTextLayout* btnAlignment_;
    bool autoSize_ = false;
    int itemHeight_ = -1;
    int itemOffset_ = 4;
    int columns_ = 1;
    bool flatGlyphs_ = false;
    bool glyphFlat_ = false;
    bool useBitmap_ = false;
    bool useFocusColor_ = false;
    bool readOnly_ = false;
    TCTL3DCaption* font3D_;
    TCTLGlyphTextFocusStyle focusStyle_ = TCTLGlyphTextFocusStyle::fcText;
    ColorRef focusColor_ = 0x808080; // clGray
    TCTLCustomImageList* glyphImageList_ = nullptr;
    int glyphListIndex_ = 0;
    TCTLChangeLink glyphLink_;
    QMetaObject::Connection glyphListGone_;
    bool ignoreValue_ = false;
    bool multiLine_ = true;
    bool applying_ = false;
    bool glyphTransparent_ = false;
    bool reading_ = false;
    int value_ = -1;
    std::vector<TCTLCheckGroupButton*> buttons_;
    int glyphImageIndex_ = 0;
    QStringList items_;
    quint8 glyphSize_ = 13;
    ColorRef glyphTransparentColor_ = 0x008080; // clOlive
    TCTLChildHelpContextID helpContextBtn_ = TCTLChildHelpContextID::ciDefault;
};

class TCTLCustomCheckGroup : public TCTLCustomButtonGroup
{
public:
    explicit TCTLCustomCheckGroup(QWidget* parent = nullptr);

    [[nodiscard]] quint8 GlyphNumber() const { return glyphNumber_; }
    void SetGlyphNumber(quint8 v);

    void SetButtonCount(int n) override;
    void RebuildButtons() override;
    // Writes Value into the buttons without firing any event.
    void ApplyValue();

private:
    quint8 glyphNumber_ = 3;
};

// The check group of the forms. Its settings can come from a .ui file
// (dynamic properties, stdset="0"); OnClick and OnChange are also the
// clicked and changed signals.
class TCTLCheckGroup : public TCTLCustomCheckGroup
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QStringList Items READ Items WRITE setItemsProperty)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(int Value READ Value WRITE SetValue)
    Q_PROPERTY(bool IgnoreValue READ IgnoreValue WRITE SetIgnoreValue)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(int ItemOffset READ ItemOffset WRITE SetItemOffset)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)

public:
    explicit TCTLCheckGroup(QWidget* parent = nullptr);

    // Stores 0 with IgnoreValue, else v; unless reading, the buttons take
    // it. No event fires.
    void SetValue(int v);
    // Out-of-range indexes are ignored; a change fires OnClick and OnChange
    // when the mask changes.
    void SetItemChecked(int index, bool state);
    // False for an index outside the buttons.
    [[nodiscard]] bool GetItemChecked(int index) const;

    void Click() override;

signals:
    void clicked();
    void changed(int buttonIndex);

protected:
    void DoChange(int buttonIndex) override;

private:
    // A .ui list the group cannot hold is logged; the list keeps its lines.
    void setItemsProperty(const QStringList& items);
};
