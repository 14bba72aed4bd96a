#pragma once
// Face settings: setting objects that override a control's look in one of
// its visual states, the global table of states, and how a control finds
// its state and the overriding objects of a face controller.
#include "controls/ctl_base.h"
#include "controls/ctl_draw.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class TCTLColorObject : public TCTLObject
{
public:
    explicit TCTLColorObject(QObject* parent = nullptr) : TCTLObject(parent) {}

    [[nodiscard]] ColorRef Color() const { return color_; }
    void SetColor(ColorRef v) { SetField(color_, v); }

    bool Assign(const TCTLObject& source) override;
    // The colour's name: "clBtnFace", "clRed", ... or "$00BBGGRR".
    [[nodiscard]] QString SummaryText() const override;

private:
    ColorRef color_ = platform::gdi::clBtnFace;
};

// The font a face state gives its controls (the registered class "TFont").
class TCTLFontObject : public TCTLObject
{
public:
    explicit TCTLFontObject(QObject* parent = nullptr) : TCTLObject(parent) {}

    [[nodiscard]] const QFont& Font() const { return font_; }
    void SetFont(const QFont& v) { SetField(font_, v); }

    bool Assign(const TCTLObject& source) override;

private:
    QFont font_;
};

class TCTLCtlSettings : public TCTLObject
{
public:
    explicit TCTLCtlSettings(QObject* parent = nullptr) : TCTLObject(parent) {}

    // Index 0 Transparent, 1 CtlXP; any other index reads False.
    [[nodiscard]] bool Setting(int index) const;
    void SetSetting(int index, bool v);
    [[nodiscard]] bool Transparent() const { return transparent_; }
    void SetTransparent(bool v) { SetSetting(0, v); }
    [[nodiscard]] bool CtlXP() const { return ctlXP_; }
    void SetCtlXP(bool v) { SetSetting(1, v); }

    bool Assign(const TCTLObject& source) override;
    [[nodiscard]] QString SummaryText() const override;

private:
    bool transparent_ = false;
    bool ctlXP_ = true;
};

// The name a colour value goes by in stored layouts.
[[nodiscard]] QString ColorToString(ColorRef c);

// Positions of a state key: 1 on, 2 off; in a pattern also 0 (any).
enum TCTLStatePosition : int {
    spFocused,
    spMouseAbove,
    spDown,
    spModified,
    spReadOnly,
    spWrongData,
    spDisabled,
    kStatePositions
};
using TCTLStateKey = std::array<quint8, kStatePositions>;

struct TCTLStateEntry {
    TCTLStateKey Pattern;
    QString Name;
};

// Built at start-up (BuildStateTable), freed at shutdown.
void BuildStateTable();
void FreeStateTable();
[[nodiscard]] const std::vector<TCTLStateEntry>& StateTable();
// The setting classes stored with layouts, registered at start-up.
[[nodiscard]] const QStringList& RegisteredFaceClasses();

// The control-state queries a control may answer; what it lacks reads off.
class ICTLControlState
{
public:
    virtual ~ICTLControlState() = default;
    [[nodiscard]] virtual bool MouseAbove() const { return false; }
    [[nodiscard]] virtual bool Down() const { return false; }
    [[nodiscard]] virtual bool Modified() const { return false; }
    [[nodiscard]] virtual bool ReadOnly() const { return false; }
    [[nodiscard]] virtual bool WrongData() const { return false; }
};

// The key of a control: focus and enabled from the widget, the rest from
// its state interface.
[[nodiscard]] TCTLStateKey FaceStateKey(const QWidget* control);
// The first entry of the state table whose pattern matches the key; null
// when the table is not built.
[[nodiscard]] const TCTLStateEntry* FaceStateEntry(const TCTLStateKey& key);

// One state of a face controller and its overriding setting objects.
class TCTLFaceItem
{
public:
    TCTLStateKey Pattern{};
    std::vector<TCTLObject*> Objects; // owned by the controller
};

// Holds, per state, setting objects that override the look of its controls.
class TCTLFaceController : public TCTLCustomComponent
{
public:
    explicit TCTLFaceController(QObject* owner = nullptr) : TCTLCustomComponent(owner) {}
    ~TCTLFaceController() override;

    // Adds an item for the pattern; the objects become the controller's.
    TCTLFaceItem& AddItem(const TCTLStateKey& pattern, std::vector<TCTLObject*> objects);
    [[nodiscard]] const std::vector<TCTLFaceItem>& Items() const { return items_; }

    void RegisterControl(QWidget* control);
    void UnregisterControl(QWidget* control);
    [[nodiscard]] const std::vector<QWidget*>& Controls() const { return controls_; }

    // The first item whose pattern equals the matched state entry's.
    [[nodiscard]] const TCTLFaceItem* FaceItem(const QWidget* control) const;
    // The first setting object of that item of the class, or null.
    template <class T> [[nodiscard]] T* FaceObject(const QWidget* control) const
    {
        const TCTLFaceItem* item = FaceItem(control);
        if (!item)
            return nullptr;
        for (TCTLObject* o : item->Objects)
            if (auto* t = dynamic_cast<T*>(o))
                return t;
        return nullptr;
    }

private:
    std::vector<TCTLFaceItem> items_;
    std::vector<QWidget*> controls_;
};
