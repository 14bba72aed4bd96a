/*
 * Decides which skinner, if any, paints a control, and with which options. DescribeWidget maps a
 * Qt widget onto a class name and class flags. GatesOf gathers the enabled control types, the
 * disable tag, whether a tab image exists, and the third-party mapping lines from a skin set.
 * SelectSkinner runs an ordered chain of tests on those inputs, and the first match wins. A
 * mapping line for the class diverts to ThirdPartyChoice, and a size grip diverts to
 * SelectForeignSkinner, which also classifies window class names by their style bits. A choice
 * whose gate is closed stays decided but keeps its default kind.
 */
#include "skin/skin_select.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>

namespace skin
{

namespace
{

// Kinds read from a mapping line are cut to this many characters.
constexpr int kKindLength = 50;

using K = TSkinnerKind;

TSkinnerChoice pick(K kind, bool gate, int variant = 0, bool useSkinColor = false, int children = cpNone)
{
    // Every choice built here is marked decided; a closed gate returns it with default kind and
    // options, so the control is settled but not skinned.
    TSkinnerChoice c;
    c.decided = true;
    if (!gate)
        return c;
    c.kind = kind;
    c.variant = variant;
    c.useSkinColor = useSkinColor;
    c.children = children;
    return c;
}

// The SkinThirdParty kinds that only pick a skinner behind a gate.
struct KindRule {
    const char* kind;
    // Control type that must be enabled for the skinner to be used.
    TSkinControlType gate;
    K skinner;
    // Options copied into the choice unchanged when the gate is open.
    int variant = 0;
    bool useSkinColor = false;
    int children = cpNone;
};
// Searched by exact kind after the special kinds in ThirdPartyChoice; trackbar here uses the
// button gate, while SelectSkinner's own trackbar test uses xcTrackBar.
const KindRule kKindRules[] = {
    {"radiobutton", xcRadioButton, K::RadioButton},
    {"panel", xcPanel, K::Box, 0, true},
    {"trackbar", xcButton, K::TrackBar},
    {"button", xcButton, K::Button},
    {"datetimepicker", xcCombo, K::DateTime},
    {"mediaplayer", xcButton, K::MediaPlayer},
    {"pngbitbtn", xcButton, K::BitButton},
    {"pngspeedbutton", xcButton, K::SpeedButton},
    {"menubtn", xcButton, K::MenuButton},
    {"speedbutton", xcSpeedButton, K::SpeedButton},
    {"progress", xcProgress, K::ProgressBar},
    {"scrollbar", xcScrollbar, K::Scrollbar, 0, false, cpAfter},
    {"singlescrollbar", xcScrollbar, K::Scrollbar, 1},
    {"groupbox", xcGroupBox, K::GroupBox, 0, true},
    {"pagecontrolex", xcTab, K::PageEx, 0, true},
    {"checkbox", xcCheckBox, K::CheckBox},
};

// The area a scroll area paints its contents in.
bool isViewport(const QWidget* w)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

// A list whose items show a check the user may change (its first rows tell).
bool isCheckList(const QWidget* w)
{
    const auto* list = qobject_cast<const QListView*>(w);
    const QAbstractItemModel* model = list ? list->model() : nullptr;
    if (!model)
        return false;
    // Only the first 64 rows are inspected; a row counts when it is user-checkable and holds a
    // check state.
    const int rows = std::min(model->rowCount(list->rootIndex()), 64);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, list->modelColumn(), list->rootIndex());
        if ((model->flags(index) & Qt::ItemIsUserCheckable) && index.data(Qt::CheckStateRole).isValid())
            return true;
    }
    return false;
}

bool oneOf(const QString& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

} // namespace

std::optional<QString> ThirdPartyKind(const QStringList& lines, const QString& className)
{
    // The first line starting with the lowered class name and '=' wins, in any case, and the text
    // after the first '=' comes back lowered: "TMyGrid=ScrollBar" gives "scrollbar" for class
    // TMyGrid.
    const QString key = className.toLower() + QLatin1Char('=');
    for (const QString& line : lines) {
        const QString lower = line.toLower();
        if (lower.startsWith(key))
            return lower.mid(lower.indexOf(QLatin1Char('=')) + 1).left(kKindLength);
    }
    return std::nullopt;
}

TSkinnerChoice ThirdPartyChoice(const QString& kind, const TControlInfo& control, const TSelectionGates& g)
{
    // Class names containing TRZ, in any case, select the non-zero objKind values for radio and
    // check groups below.
    const bool rz = control.className.toUpper().contains(QLatin1String("TRZ"));
    const auto is = [&kind](const char* k) { return kind == QLatin1String(k); };
    // nil leaves the control plain; container also leaves it plain but marks its children cpAfter.
    if (is("nil") || is("container")) {
        TSkinnerChoice c;
        c.decided = true;
        c.children = is("container") ? cpAfter : cpNone;
        return c;
    }
    if (is("combobox") || is("comboboxex")) {
        TSkinnerChoice c = pick(K::ComboBox, g.has(xcCombo));
        // comboboxex uses the same skinner limited to its border, and only when the gate let it
        // through.
        c.borderOnly = c.kind != K::None && is("comboboxex");
        return c;
    }
    // Edits are skinned only when they have a border.
    if (is("edit"))
        return pick(K::Edit, g.has(xcEdit) && control.hasBorder);
    if (is("bitbtn")) {
        // A TcxButton whose kind property is the dropdown kind becomes a menu button; any other
        // bitbtn becomes a bit button, both behind the button gate.
        const bool menu = control.className.compare(QLatin1String("TcxButton"), Qt::CaseInsensitive) == 0 &&
                          control.kindProperty == QLatin1String("cxbkDropDownButton");
        return pick(menu ? K::MenuButton : K::BitButton, g.has(xcButton));
    }
    // Tabs also need the skin to carry a tab image.
    if (is("tab"))
        return pick(K::Tab, g.has(xcTab) && g.hasTabs);
    for (const KindRule& r : kKindRules)
        if (is(r.kind)) {
            TSkinnerChoice c = pick(r.skinner, g.has(r.gate), r.variant, r.useSkinColor, r.children);
            // Only panel and trackbar mark a skinned control transparent.
            c.transparent = c.kind != K::None && (is("panel") || is("trackbar"));
            return c;
        }
    // embedscrollbar never skins the control itself; with scroll bars enabled, its children are
    // marked cpScrolling.
    if (is("embedscrollbar")) {
        TSkinnerChoice c;
        c.decided = true;
        c.children = g.has(xcScrollbar) ? cpScrolling : cpNone;
        return c;
    }
    if (is("radiogroup") || is("checkgroup")) {
        const bool radio = is("radiogroup");
        TSkinnerChoice c;
        c.decided = true;
        // A radio group needs the group box gate and a check group the panel gate; without it
        // nothing is set.
        if (!g.has(radio ? xcGroupBox : xcPanel))
            return c;
        // With radio buttons enabled the inner buttons are handled too; objKind is 2 for radio
        // groups and 1 for check groups of TRZ classes, 0 otherwise.
        if (g.has(xcRadioButton)) {
            c.children = radio ? cpRadioChildren : cpCheckChildren;
            c.objKind = rz ? (radio ? 2 : 1) : 0;
        }
        // The frame is painted as a group box only when group boxes are enabled, so a check group
        // passed by the panel gate alone may skin its children without a frame.
        if (g.has(xcGroupBox)) {
            c.kind = K::GroupBox;
            c.useSkinColor = true;
        }
        return c;
    }
    // A kind matching nothing above is decided with no skinner, so a mapping to an unknown kind
    // turns skinning off for that class.
    TSkinnerChoice c;
    c.decided = true;
    return c;
}

TSkinnerChoice SelectSkinner(const TControlInfo& control, const TSelectionGates& g)
{
    TSkinnerChoice none;
    // The disable tag outranks every other rule, mapping lines included.
    if (control.tag == g.disableTag) {
        none.decided = true;
        // Radio and check groups keep their buttons plain as well.
        const QString lower = control.className.toLower();
        if (lower.contains(QLatin1String("radiogroup")) || lower.contains(QLatin1String("checkgroup")))
            none.children = cpDisable;
        return none;
    }
    // A control without a parent gets the default choice before any class test.
    if (!control.hasParent)
        return none;
    const QString name = control.className.toUpper();
    // A mapping line for the class outranks every built-in class test below.
    if (const auto kind = ThirdPartyKind(g.thirdParty, control.className))
        return ThirdPartyChoice(*kind, control, g);
    // These classes are settled as plain regardless of the gates.
    if (oneOf(name, {"TDBCOMBOBOXEH", "TFRDESIGNERPAGE", "TFRPBOX"})) {
        none.decided = true;
        return none;
    }
    const quint32 cls = control.classes;
    const auto has = [cls](quint32 c) { return (cls & c) != 0; };
    // Every tab-like control needs both the tab gate and a tab image.
    const bool tabs = g.has(xcTab) && g.hasTabs;
    // A tab control that is not a page control, such as a QTabBar from DescribeWidget, uses
    // variant 2; a page control uses TabBtn when ccPageButtons is set.
    if (has(ccTabControl)) {
        if (!has(ccPageControl))
            return pick(K::Tab, tabs, 2);
        return pick(has(ccPageButtons) ? K::TabBtn : K::Tab, tabs);
    }
    if (name == QLatin1String("TTABSET"))
        return pick(K::Tab31, tabs);
    if (has(ccTabSheet))
        return pick(K::TabSheet, tabs);
    if (name == QLatin1String("TTABBEDNOTEBOOK"))
        return pick(K::Tab, tabs);
    // Always decided, with no skinner and children marked cpAfter.
    if (name == QLatin1String("TMVCPANEL"))
        return pick(K::None, true, 0, false, cpAfter);
    if (has(ccCheckBox))
        return pick(K::CheckBox, g.has(xcCheckBox));
    if (has(ccTrackBar))
        return pick(K::TrackBar, g.has(xcTrackBar));
    if (oneOf(name, {"TUPDOWN", "TSPINBUTTON"}))
        return pick(K::UpDown, g.has(xcSpin));
    if (name == QLatin1String("TMEDIAPLAYER"))
        return pick(K::MediaPlayer, g.has(xcButton));
    // Gated by radio buttons, yet painted as a group box with skin colour and its buttons marked
    // as radio children.
    if (has(ccRadioGroup))
        return pick(K::GroupBox, g.has(xcRadioButton), 0, true, cpRadioChildren);
    if (name == QLatin1String("TDBNAVIGATOR"))
        return pick(K::Box, g.has(xcPanel), 0, true, cpAfter);
    // These classes are drawn as object images; objKind 1, 2 and 3 set apart the TRZ check boxes,
    // the TRZ radio buttons and the TCX check boxes, and stays 0 when the gate is closed.
    if (oneOf(name, {"TRZDBCHECKBOX", "TRZCHECKBOX"})) {
        TSkinnerChoice c = pick(K::ObjImage, g.has(xcCheckBox), 0, true);
        c.objKind = c.kind == K::None ? 0 : 1;
        return c;
    }
    if (oneOf(name, {"TRZRADIOBUTTON", "TRZDBRADIOBUTTON"})) {
        TSkinnerChoice c = pick(K::ObjImage, g.has(xcRadioButton), 0, true);
        c.objKind = c.kind == K::None ? 0 : 2;
        return c;
    }
    if (oneOf(name, {"TCXDBCHECKBOX", "TCXCHECKBOX"})) {
        TSkinnerChoice c = pick(K::ObjImage, g.has(xcCheckBox), 0, true);
        c.objKind = c.kind == K::None ? 0 : 3;
        return c;
    }
    if (has(ccGroupBox))
        return pick(K::GroupBox, g.has(xcPanel), 0, false, cpBefore);
    if (has(ccRadioButton))
        return pick(K::RadioButton, g.has(xcRadioButton));
    if (has(ccProgressBar))
        return pick(K::ProgressBar, g.has(xcProgress));
    if (name == QLatin1String("TTNTCOMBOBOX") || has(ccComboBox))
        return pick(K::ComboBox, g.has(xcCombo));
    if (oneOf(name, {"TRICHEDIT", "TWWDBRICHEDIT", "TDXDBMEMO"}))
        return pick(K::Scrollbar, g.has(xcScrollbar));
    if (has(ccBitBtn))
        return pick(K::BitButton, g.has(xcBitBtn));
    if (has(ccSpeedButton))
        return pick(K::SpeedButton, g.has(xcSpeedButton));
    if (has(ccPanel))
        return pick(K::Box, g.has(xcPanel), 0, true, cpBefore);
    if (oneOf(name, {"TDXTREELIST", "TDXDBTREELIST", "TDXDBGRID"}))
        return pick(K::Scrollbar, g.has(xcScrollbar));
    if (name == QLatin1String("TCHECKLISTBOX"))
        return pick(K::CheckList, g.has(xcScrollbar));
    // Order matters where flags overlap: text edits, flagged ccMemo and ccEdit by DescribeWidget,
    // reach the scroll bar skinner here, before the edit test.
    if (has(ccMemo) || has(ccGrid) || (has(ccWindowed) && has(ccScrolling)))
        return pick(K::Scrollbar, g.has(xcScrollbar));
    if (has(ccButton))
        return pick(K::Button, g.has(xcButton));
    if (has(ccEdit))
        return pick(K::Edit, g.has(xcEdit));
    // The button count decides: one button skins as a combo box, none as an edit handled as a
    // window, and any other count gets the default choice.
    if (oneOf(name, {"TDCEDIT", "TDCDBEDIT"})) {
        if (control.numButtons == 1)
            return pick(K::ComboBox, g.has(xcCombo));
        if (control.numButtons == 0) {
            TSkinnerChoice c = pick(K::Edit, g.has(xcEdit));
            c.asWindow = true;
            return c;
        }
        return none;
    }
    // Forms are always skinned as a box with skin colour, children marked cpAfter.
    if (has(ccForm))
        return pick(K::Box, true, 0, true, cpAfter);
    // Our widgets whose toolkit counterparts are reached by other routes.
    if (name == QLatin1String("TDATETIMEPICKER"))
        return pick(K::DateTime, g.has(xcCombo));
    if (name == QLatin1String("TSTATUSBAR"))
        return pick(K::StatusBar, g.has(xcStatusBar));
    if (name == QLatin1String("THEADERCONTROL"))
        return pick(K::Header, g.has(xcScrollbar));
    if (name == QLatin1String("TSCROLLBAR"))
        return pick(K::ScControl, g.has(xcScrollbar));
    // A size grip stands for the system's grip scroll bar, a foreign window.
    if (name == QLatin1String("TSIZEGRIP"))
        return SelectForeignSkinner(QStringLiteral("scrollbar"), kSbsSizeGrip, g);
    return none;
}

TSkinnerChoice SelectForeignSkinner(const QString& className, quint32 style, const TSelectionGates& g)
{
    // Starts decided and as a window; set applies kind and children only when its gate holds, so a
    // closed gate still returns a decided choice with the default kind.
    TSkinnerChoice c;
    c.decided = true;
    c.asWindow = true;
    const auto set = [&c](K kind, bool gate, int children = cpNone) {
        if (gate) {
            c.kind = kind;
            c.children = children;
        }
        return c;
    };
    const QString n = className.toLower();
    const auto is = [&n](const char* k) { return n == QLatin1String(k); };
    if (is("button")) {
        // The low four style bits give the button type: some types and the 0x80 bit leave the
        // button plain, and the listed groups go to the check box, radio and plain button
        // skinners.
        const quint32 type = style & 0x0F;
        if (type == 7 || type == 15 || (style & 0x80) || type == 11)
            return c;
        if (type == 2 || type == 3 || type == 5 || type == 6 || type == 10 || type == 13 || type == 14)
            return set(K::CheckBox, g.has(xcCheckBox));
        if (type == 4 || type == 9 || type == 12)
            return set(K::RadioButton, g.has(xcRadioButton));
        return set(K::Button, g.has(xcButton));
    }
    // Combo boxes are skinned unless their low two style bits equal 1.
    if (is("combobox"))
        return set(K::ComboBox, g.has(xcCombo) && (style & 3) != 1);
    if (is("comboboxex32"))
        return set(K::ComboBox, g.has(xcCombo));
    // The gate here is only the 0x10000 style bit being clear; the control-type gates are not
    // consulted.
    if (is("scrollbar"))
        return set(K::Sizer, (style & 0x10000) == 0);
    if (is("#32770"))
        return set(K::BoxH, (style & 0x10000) == 0, cpBefore);
    // These three panel classes get no skinner but take skin colour and cpBefore children;
    // tsilentpaintpanel below takes only the colour.
    if (is("tpanel") || is("ttntpanel.unicodeclass") || is("ttntsilentpaintpanel.unicodeclass")) {
        c.children = cpBefore;
        c.useSkinColor = true;
        return c;
    }
    if (is("tsilentpaintpanel")) {
        c.useSkinColor = true;
        return c;
    }
    if (is("tcheckbox"))
        return set(K::CheckBox, g.has(xcCheckBox));
    if (is("tcombobox"))
        return set(K::ComboBox, g.has(xcCombo));
    if (is("tbutton"))
        return set(K::Button, g.has(xcButton));
    // Progress bars, like tool bars below, are skinned whatever the gates say.
    if (is("tprogressbar"))
        return set(K::ProgressBar, true);
    if (is("systabcontrol32"))
        return set(K::Tab, g.has(xcTab) && (style & 0x2000) == 0);
    if (is("toolbarwindow32"))
        return set(K::BoxH, true);
    if (is("edit"))
        return set(K::Edit, g.has(xcEdit));
    // An unrecognised class comes back with decided cleared, still marked as a window.
    c.decided = false;
    return c;
}

TControlInfo DescribeWidget(const QWidget* w)
{
    TControlInfo info;
    // A null widget gets the default info.
    if (!w)
        return info;
    info.hasParent = w->parentWidget() != nullptr;
    const QVariant tag = w->property("Tag");
    // A missing Tag property reads as 0.
    info.tag = tag.isValid() ? tag.toInt() : 0;
    // Most branches add to ccWindowed; viewports and unmatched widgets clear it.
    quint32 cls = ccWindowed;
    QString name;
    // Order matters: QDateTimeEdit is tested before its base QAbstractSpinBox, and the text edits
    // and item views before QAbstractScrollArea, so each gets its own name.
    if (qobject_cast<const QTabWidget*>(w)) {
        name = QStringLiteral("TPageControl");
        cls |= ccTabControl | ccPageControl;
    } else if (qobject_cast<const QTabBar*>(w)) {
        name = QStringLiteral("TTabControl");
        cls |= ccTabControl;
    } else if (qobject_cast<const QCheckBox*>(w)) {
        name = QStringLiteral("TCheckBox");
        cls |= ccCheckBox;
    } else if (qobject_cast<const QRadioButton*>(w)) {
        name = QStringLiteral("TRadioButton");
        cls |= ccRadioButton;
    } else if (qobject_cast<const QPushButton*>(w)) {
        name = QStringLiteral("TButton");
        cls |= ccButton;
    } else if (qobject_cast<const QToolButton*>(w)) {
        name = QStringLiteral("TSpeedButton");
        cls |= ccSpeedButton;
    } else if (qobject_cast<const QGroupBox*>(w)) {
        name = QStringLiteral("TGroupBox");
        cls |= ccGroupBox;
    } else if (qobject_cast<const QProgressBar*>(w)) {
        name = QStringLiteral("TProgressBar");
        cls |= ccProgressBar;
    } else if (qobject_cast<const QSlider*>(w)) {
        name = QStringLiteral("TTrackBar");
        cls |= ccTrackBar;
    } else if (qobject_cast<const QScrollBar*>(w)) {
        // Scroll bars, date pickers, size grips, status bars and headers get only ccWindowed;
        // SelectSkinner recognises them by name.
        name = QStringLiteral("TScrollBar");
    } else if (qobject_cast<const QDateTimeEdit*>(w)) {
        name = QStringLiteral("TDateTimePicker");
    } else if (qobject_cast<const QAbstractSpinBox*>(w)) {
        name = QStringLiteral("TSpinEdit");
        cls |= ccEdit;
    } else if (qobject_cast<const QComboBox*>(w)) {
        name = QStringLiteral("TComboBox");
        cls |= ccComboBox;
    } else if (qobject_cast<const QLineEdit*>(w)) {
        name = QStringLiteral("TEdit");
        cls |= ccEdit;
    } else if (qobject_cast<const QSizeGrip*>(w)) {
        name = QStringLiteral("TSizeGrip");
    } else if (qobject_cast<const QStatusBar*>(w)) {
        name = QStringLiteral("TStatusBar");
    } else if (qobject_cast<const QHeaderView*>(w)) {
        name = QStringLiteral("THeaderControl");
    } else if (qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) {
        name = QStringLiteral("TMemo");
        cls |= ccMemo | ccEdit | ccScrolling;
    } else if (qobject_cast<const QTableView*>(w)) {
        name = QStringLiteral("TStringGrid");
        cls |= ccGrid | ccScrolling;
    } else if (isCheckList(w)) {
        name = QStringLiteral("TCheckListBox");
        cls |= ccScrolling;
    } else if (qobject_cast<const QListView*>(w)) {
        name = QStringLiteral("TListBox");
        cls |= ccScrolling;
    } else if (qobject_cast<const QAbstractScrollArea*>(w)) {
        name = QStringLiteral("TScrollBox");
        cls |= ccScrolling;
    } else if (w->isWindow()) {
        // A top-level window not matched above becomes a form.
        name = QStringLiteral("TForm");
        cls |= ccForm;
    } else if (isViewport(w)) {
        // With no flags and this name, none of SelectSkinner's built-in tests match a viewport.
        name = QStringLiteral("TWidget");
        cls = 0;
    } else if (w->metaObject() == &QFrame::staticMetaObject || qobject_cast<const QStackedWidget*>(w) ||
               (w->metaObject() == &QWidget::staticMetaObject &&
                !w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())) {
        // An exact QFrame, any stacked widget, or a bare QWidget with direct child widgets counts
        // as a panel.
        name = QStringLiteral("TPanel");
        cls |= ccPanel;
    } else {
        // Any other widget by its own name: QLabel is "TLabel".
        const QString own = QString::fromLatin1(w->metaObject()->className());
        name = QLatin1Char('T') + (own.startsWith(QLatin1Char('Q')) ? own.mid(1) : own);
        cls = 0;
    }
    info.className = name;
    info.classes = cls;
    return info;
}

TSelectionGates GatesOf(const TSkinSet& data)
{
    TSelectionGates g;
    g.controls = data.SkinControls();
    g.disableTag = data.DisableTag();
    // Tabs count as available only when the model has a tab image that is not null.
    g.hasTabs = data.model().Tabs && !data.model().Tabs->Bitmap.isNull();
    g.thirdParty = data.SkinThirdParty();
    return g;
}

} // namespace skin
