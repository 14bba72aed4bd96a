#pragma once
// The skin data component: holds one skin file, parses it into the skin
// model, and carries the settings that decide what the engine skins. It
// registers with the skin manager when its owner's layout has been read.
#include "skin/skin_model.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QStringList>

#include <functional>

class QIODevice;

namespace platform
{
class Prompter;
}

namespace skin
{

enum TSkinControlType : int {
    xcMainMenu,
    xcPopupMenu,
    xcMenuItem,
    xcToolbar,
    xcControlbar,
    xcCombo,
    xcCheckBox,
    xcRadioButton,
    xcProgress,
    xcScrollbar,
    xcEdit,
    xcButton,
    xcBitBtn,
    xcSpeedButton,
    xcSpin,
    xcPanel,
    xcGroupBox,
    xcStatusBar,
    xcTab,
    xcTrackBar,
    xcSystemMenu,
    xcFastReport
};
using TSkinControlTypes = quint32; // bit i: element i

enum TSkinOption : int {
    xoMDIScrollbar,
    xoMenuMerge,
    xoTransparent,
    xoPreview,
    xoParentBackGround,
    xoNoFocusRect,
    xoToolbarBK,
    xoToolbarButton,
    xoMDIChildBorder,
    xoMenuBG,
    xoCaptionButtonHint,
    xoFormScrollbar
};
using TSkinOptions = quint16;

enum TSkinFormType : int { sfMainform, sfOnlyThisForm, sfDialog, sfDLL };

constexpr quint32 bit(int element)
{
    return 1u << element;
}

inline constexpr TSkinControlTypes kDefaultSkinControls = 0x1FFFFB;
inline constexpr TSkinOptions kDefaultSkinOptions = 0x0448;
inline constexpr int kDefaultDisableTag = 99;
inline constexpr char kSkinSetVersion[] = "2.14.03.11";
// Delay of the manager commands the component posts.
inline constexpr int kSkinCommandDelayMs = 250;

// The built-in SkinThirdParty lines (ClassName=kind), 118 of them.
[[nodiscard]] QStringList DefaultSkinThirdParty();

// The engine-wide switch the check-box and radio painters consult; turned on
// by the creation of any skin data component.
[[nodiscard]] bool SkinFocusRectEnabled();

// Four 16 x 16 menu glyphs (check, radio dot, submenu arrow, close cross).
[[nodiscard]] QList<QImage> SkinMenuGlyphs();

class TSkinSet : public QObject
{
    Q_OBJECT
public:
    using FormSkinHandler = std::function<void(TSkinSet* sender, const QString& className, bool& doSkin)>;
    using SkinFormHandler = std::function<void(TSkinSet* sender, QWidget* window, const QString& className)>;
    using NotifyHandler = std::function<void(TSkinSet* sender)>;
    // (the form skinner, this, the control's parent, the control, its
    // upper-cased class name, var the skinner given): an object given ends
    // the selection for the control.
    using SkinControlHandler =
        std::function<void(QObject* sender, TSkinSet* skinSet, QWidget* form, QWidget* control,
                           const QString& controlClass, QObject*& skinnedControl)>;

    explicit TSkinSet(QObject* owner = nullptr);
    ~TSkinSet() override;

    // The owner's layout: between these two, property writes only store
    // (Active) and the stored skin is parsed as soon as it is read.
    void BeginLayout() { reading_ = true; }
    // Registers with the manager (creating it), installs the hook for the
    // main form, adjusts SkinControls, takes the caption font and the icon.
    void Loaded();
    [[nodiscard]] bool isReadingLayout() const { return reading_; }

    [[nodiscard]] bool Active() const { return active_; }
    void setActive(bool value);
    [[nodiscard]] int DisableTag() const { return disableTag_; }
    void setDisableTag(int tag) { disableTag_ = tag; }
    [[nodiscard]] TSkinControlTypes SkinControls() const { return skinControls_; }
    void setSkinControls(TSkinControlTypes set) { skinControls_ = set; }
    [[nodiscard]] bool hasControl(TSkinControlType c) const { return (skinControls_ & bit(c)) != 0; }
    [[nodiscard]] TSkinOptions Options() const { return options_; }
    void setOptions(TSkinOptions set) { options_ = set; }
    [[nodiscard]] bool hasOption(TSkinOption o) const { return (options_ & bit(o)) != 0; }
    [[nodiscard]] const QStringList& SkinThirdParty() const { return thirdParty_; }
    void setSkinThirdParty(const QStringList& lines) { thirdParty_ = lines; }
    // Where a skin file of an unknown version is said to the user (through
    // the skin reader); without one the log only.
    void SetPrompter(platform::Prompter* prompter) { prompter_ = prompter; }

    [[nodiscard]] const QString& SkinFile() const { return skinFile_; }
    // Loads that file when it exists; the old model stays when it does not,
    // and when it is not a regular file of at most kMaxSkinFileBytes (opened
    // without blocking, nothing read then; the reason is logged).
    void setSkinFile(const QString& path);
    [[nodiscard]] QString SkinStore() const;
    [[nodiscard]] TSkinFormType SkinFormtype() const { return formType_; }
    void setSkinFormtype(TSkinFormType t) { formType_ = t; }
    [[nodiscard]] QString Version() const { return QString::fromLatin1(kSkinSetVersion); }
    [[nodiscard]] bool MenuUpdate() const { return menuUpdate_; }
    void setMenuUpdate(bool v) { menuUpdate_ = v; }
    [[nodiscard]] bool MenuMerge() const { return menuMerge_; }
    void setMenuMerge(bool v) { menuMerge_ = v; }

    FormSkinHandler OnFormSkin;
    NotifyHandler OnSkinChanged;
    SkinControlHandler OnSkinControl;
    SkinFormHandler OnBeforeSkinForm;
    SkinFormHandler OnAfterSkinForm;

    // The stored property: an int32 little-endian length n and n bytes of
    // skin file. A length of 0 or less leaves the stream alone; a length
    // beyond the bytes remaining is refused (false, nothing changes).
    bool ReadSkinStream(QIODevice& in);
    void WriteSkinStream(QIODevice& out) const;
    // The stored property's bytes for a skin file.
    [[nodiscard]] static QByteArray StoredSkinStream(const QByteArray& skinFile);
    [[nodiscard]] const QByteArray& SkinStream() const { return skinStream_; }

    // Parses the skin stream; false (NoSkin stays true) when it is not a
    // readable container. A skin whose bitmaps or description are over the
    // bounds is refused with a log line: the skin built before, if any, stays
    // in use with its stream.
    bool LoadSkin();
    [[nodiscard]] bool NoSkin() const { return noSkin_; }
    [[nodiscard]] const TSkinModel& model() const { return model_; }
    // The face colour (index 3 of the colour table) as a plain colour.
    [[nodiscard]] QColor FaceColor() const;

    // Asked before a window is skinned.
    void DoFormSkin(QWidget* window, const QString& className, bool& doSkin);
    void DoSkinChanged();
    [[nodiscard]] QWidget* LastWindow() const { return lastWindow_; }

    void ShowButtonHint(const QRect& rect, const QString& text);
    void HideButtonHint();
    [[nodiscard]] bool HintShown() const { return hintShown_; }

    [[nodiscard]] const QImage& AppIcon() const { return appIcon_; }
    [[nodiscard]] const QFont& CaptionFont() const { return captionFont_; }
    [[nodiscard]] const QList<QImage>& MenuImages() const { return menuImages_; }
    [[nodiscard]] int MaxWidth() const { return maxWidth_; }
    [[nodiscard]] int MaxHeight() const { return maxHeight_; }

private:
    void SkinChanged();
    void CaptureAppIcon();

    TSkinModel model_;
    QByteArray skinStream_;
    // The stream the model was last built from, when it was.
    QByteArray builtStream_;
    bool built_ = false;
    QStringList thirdParty_;
    QString skinFile_;
    QImage appIcon_;
    QFont captionFont_;
    QList<QImage> menuImages_;
    QWidget* lastWindow_ = nullptr;
    TSkinControlTypes skinControls_ = kDefaultSkinControls;
    TSkinOptions options_ = kDefaultSkinOptions;
    TSkinFormType formType_ = sfMainform;
    int disableTag_ = kDefaultDisableTag;
    int maxWidth_ = 0;
    int maxHeight_ = 0;
    bool active_ = false;
    bool noSkin_ = true;
    platform::Prompter* prompter_ = nullptr;
    bool reading_ = false;
    bool menuUpdate_ = true;
    bool menuMerge_ = false;
    bool hintShown_ = false;
};

// The main window's skin data component "SkinSet1" as its layout stores it:
// Active False, DisableTag 99, Options [xoPreview, xoToolbarBK], the default
// SkinThirdParty lines without "TPngSpeedbutton=pngspeedbutton", and the
// given skin file (StoredSkinFile() for ours) as its stored stream, read,
// parsed and Loaded.
[[nodiscard]] TSkinSet* CreateSkinSet1(QObject* owner, const QByteArray& skinFile);
[[nodiscard]] QByteArray StoredSkinFile(); // our packed skin (skin_resources)

} // namespace skin
