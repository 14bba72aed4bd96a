#pragma once
// Which control skinner a child control of a skinned window gets: the
// DisableTag, the SkinThirdParty lines (ClassName=kind), then the built-in
// rules on the control's class, each behind its SkinControls gate. Our Qt
// widget classes are described by the toolkit class names the rules know.
#include "skin/skin_set.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace skin
{

enum class TSkinnerKind {
    None,
    Tab,
    TabBtn,
    Tab31,
    TabSheet,
    PageEx,
    CheckBox,
    RadioButton,
    GroupBox,
    Box,
    BoxH,
    ObjImage,
    TrackBar,
    UpDown,
    MediaPlayer,
    ProgressBar,
    ComboBox,
    DateTime,
    Scrollbar,
    ScControl,
    CheckList,
    Button,
    BitButton,
    SpeedButton,
    MenuButton,
    Edit,
    StatusBar,
    Header,
    Sizer
};

// What happens to the control's children besides its own skinner.
enum TChildPass : int {
    cpNone,
    cpBefore,        // its children are skinned first
    cpAfter,         // its children are skinned after it
    cpRadioChildren, // each child gets a radio-button skinner first
    cpCheckChildren, // each child gets a check-box skinner first
    cpScrolling,     // each scrolling child gets a scroll-bar skinner
    cpDisable        // each child takes the DisableTag
};

struct TSkinnerChoice {
    TSkinnerKind kind = TSkinnerKind::None;
    int variant = 0;
    bool useSkinColor = false;
    int children = cpNone;
    bool borderOnly = false;
    int objKind = 0;      // TSkinObjImage: 1 check, 2 radio, 3 the other family's check
    bool decided = false; // a rule or line matched (even when its gate was off)
    bool asWindow = false;
    bool transparent = false; // the control's "Transparent" property is set first
    friend bool operator==(const TSkinnerChoice&, const TSkinnerChoice&) = default;
};

// The toolkit class tests the rules make (the class or a descendant).
enum TControlClass : quint32 {
    ccWindowed = 1u << 0,
    ccTabControl = 1u << 1, // tab or page control
    ccPageControl = 1u << 2,
    ccPageButtons = 1u << 3, // a page control whose style is not tabs
    ccTabSheet = 1u << 4,
    ccCheckBox = 1u << 5,
    ccTrackBar = 1u << 6,
    ccRadioGroup = 1u << 7,
    ccGroupBox = 1u << 8,
    ccRadioButton = 1u << 9,
    ccProgressBar = 1u << 10,
    ccComboBox = 1u << 11,
    ccBitBtn = 1u << 12,
    ccSpeedButton = 1u << 13,
    ccPanel = 1u << 14,
    ccMemo = 1u << 15,
    ccGrid = 1u << 16,
    ccScrolling = 1u << 17, // has a scroll bar, or is a list box or memo
    ccButton = 1u << 18,
    ccEdit = 1u << 19,
    ccForm = 1u << 20
};

struct TControlInfo {
    QString className; // as the toolkit names it, e.g. "TButton"
    quint32 classes = 0;
    int tag = 0;
    bool hasParent = true;
    bool hasBorder = true; // window and client rectangles differ
    int numButtons = -1;   // the "NumButtons" property, -1 none
    QString kindProperty;  // the "Kind" property
};

struct TSelectionGates {
    TSkinControlTypes controls = kDefaultSkinControls;
    int disableTag = kDefaultDisableTag;
    bool hasTabs = true; // the skin has a Tabs element
    QStringList thirdParty;
    [[nodiscard]] bool has(TSkinControlType c) const { return (controls & bit(c)) != 0; }
};

// The kind a SkinThirdParty line gives the class name (lower-cased, at most
// 50 characters), or none when no line names it.
[[nodiscard]] std::optional<QString> ThirdPartyKind(const QStringList& lines, const QString& className);
// What a SkinThirdParty kind does to a control; always decided.
[[nodiscard]] TSkinnerChoice ThirdPartyChoice(const QString& kind, const TControlInfo& control,
                                              const TSelectionGates& gates);
// The whole selection for one control.
[[nodiscard]] TSkinnerChoice SelectSkinner(const TControlInfo& control, const TSelectionGates& gates);

// The style bit of the system's size-grip scroll bar.
inline constexpr quint32 kSbsSizeGrip = 0x10;

// Foreign windows by class name (lower-cased) and style.
[[nodiscard]] TSkinnerChoice SelectForeignSkinner(const QString& className, quint32 style,
                                                  const TSelectionGates& gates);

// Our Qt widgets described as the toolkit controls they stand for; the
// "Tag" property is the control's Tag.
[[nodiscard]] TControlInfo DescribeWidget(const QWidget* widget);
[[nodiscard]] TSelectionGates GatesOf(const TSkinSet& data);

} // namespace skin
