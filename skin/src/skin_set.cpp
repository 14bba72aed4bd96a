/*
 * Holds one skin's settings and data. TSkinSet takes skin archive bytes from a file path or from a
 * length-prefixed stream, builds a TSkinModel from the archive's .ini description through
 * TSkinReader, and registers with the skin manager, through which it posts delayed skin, unskin
 * and skin-changed commands. While reading_ is set, setActive only stores its value and
 * SkinChanged does nothing; Loaded clears it and creates the manager if none exists yet. The free
 * functions supply the default third-party class map, four menu glyphs, a focus-rectangle flag
 * shared by every set, and a factory that assembles a main-form set from stored skin bytes.
 */
#include "skin/skin_set.h"

#include "platform/small_file.h"
#include "skin/quick_ini.h"
#include "skin/skin_build.h"
#include "skin/skin_manager.h"
#include "skin/skin_reader.h"
#include "skin/stored_skin.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QtEndian>

namespace skin
{

namespace gdi = platform::gdi;

namespace
{

Q_LOGGING_CATEGORY(lcSkinSet, "orvan.skin")

bool focusRect = false;

// Pairs one skin kind with the third-party class names drawn as that kind. The table has several
// groups per kind, spelled in differing case, and each class name becomes one line.
struct KindGroup {
    const char* kind;
    std::initializer_list<const char*> classes;
};

// In their stored order; three lines appear twice.
const std::initializer_list<KindGroup> kThirdParty = {
    {"scrollbar",
     {"TCategoryButtons", "TVirtualStringTree", "TVirtualDrawTree", "TPanelGroupEx", "THTMLViewer",
      "TDBCtrlGrid", "TImageEnMView", "TImageEnView", "TMemoEx", "TDBMemoEx"}},
    {"pngspeedbutton", {"TPngSpeedbutton"}},
    {"pngbitbtn", {"TPngBitBtn"}},
    {"Panel", {"TTBXDockablePanel", "TControlBar", "TTBDock", "TTBToolbar"}},
    {"panel", {"TRzGroup", "TCTLCalculator", "TCTLTrackbar"}},
    {"Panel",
     {"TCTLGROUPBOX", "TCTLSIMPLEPANEL", "TCTLDBCalendar", "TCTLButtonPanel", "TCTLCTLCalculator",
      "TCTLHeaderPanel", "TCTLTechnicalLine", "TCTLCTLClock"}},
    {"combobox", {"TComboboxex",          "TcxDBLookupComboBox",    "TcxDBComboBox",
                  "TcxDBDateEdit",        "TcxDBImageComboBox",     "TcxDBCalcEdit",
                  "TcxDBBlobEdit",        "TcxDBPopupEdit",         "TcxDBFontNameComboBox",
                  "TcxDBShellComboBox",   "TRxLookupEdit",          "TRxDBLookupCombo",
                  "TRzDateTimeEdit",      "TRzColorEdit",           "TRzDateTimePicker",
                  "TRzDBDateTimeEdit",    "TRzDbColorEdit",         "TRzDBDateTimePicker",
                  "TCTLListCombobox",     "TCTLCheckListCombobox",  "TCTLHeaderListCombobox",
                  "TCTLImageCombobox",    "TCTLColorCombobox",      "TCTLFontCombobox",
                  "TCTLFontSizeCombobox", "TCTLFontSizeCombobox",   "TCTLPrinterCombobox",
                  "TCTLDriveCombobox",    "TCTLCalculatorComboBox", "TCTLTrackBarComboBox",
                  "TCTLCalendarComboBox", "TCTLTreeComboBox",       "TWWTempKeyCombo"}},
    {"Combobox",
     {"TDBLookupCombobox", "TWWDBCombobox", "TWWDBCombobox", "TWWDBLookupCombo", "TWWKeyCombo",
      "TWWDBDateTimePicker"}},
    {"speedbutton", {"TRxSpeedButton", "TfrSpeedButton", "TfrTBButton"}},
    {"button", {"TRzButton"}},
    {"bitbtn", {"TRzBitbtn", "TCTLButton", "TcxButton"}},
    {"menubtn", {"TRzMenuButton"}},
    {"CheckGroup", {"TRzCheckGroup", "TCTLCheckGroup", "TCTLDBCheckGroup"}},
    {"Radiogroup", {"TRzRadioGroup", "TRzDBRadioGroup"}},
    {"radiogroup",
     {"TCTLRADIOGROUP", "TCTLDBRADIOGROUP", "TWWRADIOGROUP", "TcxDBRadioGroup", "TcxRadioGroup"}},
    {"Edit", {"TRzButtonEdit",     "TCTLEDIT",           "TCTLMASKEDIT",     "TCTLBROWSEEDIT",
              "TCTLEXTSPINEDIT",   "TCTLCALENDAREDIT",   "TCTLFILEOPENEDIT", "TCTLFILESAVEEDIT",
              "TCTLCOLOREDIT",     "TCTLDBEDIT",         "TCTLDBMASKEDIT",   "TCTLDBEXTSPINEDIT",
              "TCTLDBSPINEDIT",    "TCTLDBEDITDBLookup", "TCTLEDITDBLookup", "TWWDBEDIT",
              "TOVCPICTUREFIELD",  "TOVCDBPICTUREFIELD", "TOVCSLIDEREDIT",   "TOVCDBSLIDEREDIT",
              "TOVCSIMPLEFIELD",   "TOVCDBSIMPLEFIELD",  "TO32DBFLEXEDIT",   "TOVCNUMERICFIELD",
              "TOVCDBNUMERICFIELD"}},
    {"edit", {"TCTLCalculatorEdit"}},
    {"Radiobutton", {"TRzDBRadioButton", "TCTLRadiobutton"}},
    {"Groupbox", {"TCTLGroupBox"}},
    {"groupbox", {"TcxGroupbox"}},
    {"Checkbox", {"TDBCheckboxEh", "TDBCheckboxEh", "TCTLCHECKBOX", "TCTLDBCHECKBOX"}},
};

} // namespace

// Flattens the table into Class=kind lines in table order, so {"pngbitbtn", {"TPngBitBtn"}} yields
// "TPngBitBtn=pngbitbtn". Repeated class names stay repeated.
QStringList DefaultSkinThirdParty()
{
    QStringList lines;
    for (const KindGroup& g : kThirdParty)
        for (const char* c : g.classes)
            lines.append(QString::fromLatin1(c) + QLatin1Char('=') + QString::fromLatin1(g.kind));
    return lines;
}

// Reads the file-scope flag that each TSkinSet constructor sets to true. Nothing in this file
// clears it, so once a set exists it stays on for every painter that asks.
bool SkinFocusRectEnabled()
{
    return focusRect;
}

// Draws four 16x16 black-on-white glyphs in a fixed order: index 0 is the check, 1 the radio dot,
// 2 the submenu arrow and 3 the close cross.
QList<QImage> SkinMenuGlyphs()
{
    QList<QImage> glyphs;
    for (int i = 0; i < 4; ++i) {
        QImage g(16, 16, QImage::Format_RGB32);
        g.fill(Qt::white);
        QPainter p(&g);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::black);
        switch (i) {
        case 0: // check
            p.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
            break;
        case 1: // radio dot
            p.drawEllipse(QRect(5, 5, 6, 6));
            break;
        case 2: // submenu arrow
            p.setPen(Qt::NoPen);
            p.drawPolygon(QPolygon({QPoint(6, 4), QPoint(10, 8), QPoint(6, 12)}));
            break;
        default: // close cross
            p.drawLine(4, 4, 11, 11);
            p.drawLine(11, 4, 4, 11);
            break;
        }
        glyphs.append(g);
    }
    return glyphs;
}

// Starts with the default third-party map and the menu glyphs. The size limits come from the
// primary screen's available area and keep their prior values when there is no screen.
TSkinSet::TSkinSet(QObject* owner) : QObject(owner), thirdParty_(DefaultSkinThirdParty())
{
    appIcon_ = gdi::makeBitmap(0, 0, 24);
    menuImages_ = SkinMenuGlyphs();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        maxWidth_ = screen->availableGeometry().width();
        maxHeight_ = screen->availableGeometry().height();
    }
    focusRect = true;
}

// Hides any caption-button tooltip this set showed, then unregisters from the manager if one still
// exists.
TSkinSet::~TSkinSet()
{
    HideButtonHint();
    if (TSkinManager* manager = SkinManager())
        manager->RemoveSkinSet(this);
}

// Finishes setup after the properties are set. It clears reading_ so later setters act, creates
// the manager on first use, registers this set and then branches on the form type.
void TSkinSet::Loaded()
{
    reading_ = false;
    TSkinManager* manager = SkinManager();
    if (!manager)
        manager = CreateSkinManager();
    manager->AddSkinSet(this);
    captionFont_ = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    if (formType_ == sfMainform) {
        manager->InstallHook();
        if (active_) {
            // An active main form with no usable skin is switched off instead of queuing a
            // skin-all command.
            if (noSkin_) {
                active_ = false;
            } else {
                manager->setPendingSkinData(this);
                manager->PostCommand(scSkinAll, kSkinCommandDelayMs);
            }
        }
        // Only one of the two menu kinds stays skinned: with the main menu on, menu items are
        // dropped; otherwise the system menu is.
        if (hasControl(xcMainMenu))
            skinControls_ &= ~bit(xcMenuItem);
        else
            skinControls_ &= ~bit(xcSystemMenu);
        CaptureAppIcon();
    } else {
        // Any other form type turns the manager on, raises its state by one and skins the owning
        // widget at once, without a delayed command.
        manager->setActive(true);
        manager->setState(manager->state() + 1);
        if (active_) {
            if (auto* form = qobject_cast<QWidget*>(parent()))
                manager->SkinWindow(form);
        }
    }
}

// Stores the new value even while reading. Outside reading, it queues skin-all or unskin-all
// according to the form type. Example: a main form turned on with noSkin_ set keeps active_ true
// but posts nothing, and the manager is not set to running.
void TSkinSet::setActive(bool value)
{
    if (value == active_)
        return;
    active_ = value;
    if (reading_)
        return;
    TSkinManager* manager = SkinManager();
    if (!manager)
        return;
    switch (formType_) {
    case sfMainform:
        if (value && noSkin_)
            return;
        manager->setPendingSkinData(this);
        manager->PostCommand(value ? scSkinAll : scUnskinAll, kSkinCommandDelayMs);
        if (value)
            manager->setState(smRunning);
        break;
    case sfOnlyThisForm:
        // For a single form, the pending data is set before the noSkin_ check, so it changes even
        // when no command follows.
        manager->setPendingSkinData(this);
        if (value && noSkin_)
            return;
        manager->PostCommand(value ? scSkinAll : scUnskinAll, kSkinCommandDelayMs);
        break;
    default:
        break;
    }
}

void TSkinSet::setSkinFile(const QString& path)
{
    // noSkin_ is raised first, so an empty path or a refused read leaves the set marked as having
    // no skin while skinFile_ still records the path. A missing file is passed over silently;
    // other refusals, such as a file over kMaxSkinFileBytes, are logged.
    noSkin_ = true;
    skinFile_ = path;
    if (path.isEmpty())
        return;
    platform::SmallFileStatus status = platform::SmallFileStatus::Read;
    std::optional<QByteArray> bytes = platform::ReadSmallFile(path, kMaxSkinFileBytes, &status);
    if (!bytes) {
        if (status != platform::SmallFileStatus::Missing)
            qCWarning(lcSkinSet).noquote() << "skin file refused:" << path << "-"
                                           << platform::SmallFileRefusal(status, kMaxSkinFileBytes);
        return;
    }
    // LoadSkin builds from the new bytes, and SkinChanged runs whether that build succeeded or
    // not.
    skinStream_ = *std::move(bytes);
    LoadSkin();
    SkinChanged();
}

QString TSkinSet::SkinStore() const
{
    // Never designed here: the stored skin is reported only while designing.
    return QStringLiteral("(none)");
}

// Does nothing while reading. Otherwise it calls Loaded if no manager exists yet, releases the
// caption buttons, and queues a skin-changed command only when the manager is running.
void TSkinSet::SkinChanged()
{
    if (reading_)
        return;
    if (!SkinManager())
        Loaded();
    TSkinManager* manager = SkinManager();
    manager->setPendingSkinData(this);
    manager->ReleaseCaptionButtons();
    if (manager->state() == smRunning)
        manager->PostCommand(scSkinChanged, kSkinCommandDelayMs);
}

// Reads a 4-byte little-endian signed length, then that many bytes. Example: the prefix 10 00 00
// 00 gives n = 16 and reads 16 bytes. A zero or negative length returns true and leaves
// skinStream_ as it was. A short prefix, or a length beyond the bytes available, returns false.
// The result of LoadSkin is not passed on.
bool TSkinSet::ReadSkinStream(QIODevice& in)
{
    char raw[4];
    if (in.read(raw, 4) != 4)
        return false;
    const qint32 n = qFromLittleEndian<qint32>(raw);
    if (n <= 0)
        return true;
    if (n > in.bytesAvailable())
        return false;
    skinStream_ = in.read(n);
    LoadSkin();
    return true;
}

// Writes the layout ReadSkinStream reads: the size prefix, then the bytes. An empty stream writes
// only four zero bytes, which read back as n = 0.
void TSkinSet::WriteSkinStream(QIODevice& out) const
{
    char raw[4];
    qToLittleEndian<qint32>(static_cast<qint32>(skinStream_.size()), raw);
    out.write(raw, 4);
    if (!skinStream_.isEmpty())
        out.write(skinStream_);
}

// Builds the same layout in memory around raw skin file bytes; a 300-byte file gets the prefix 2C
// 01 00 00.
QByteArray TSkinSet::StoredSkinStream(const QByteArray& skinFile)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(skinFile.size()), out.data());
    return out + skinFile;
}

bool TSkinSet::LoadSkin()
{
    noSkin_ = true;
    TSkinReader reader;
    reader.SetPrompter(prompter_);
    // A stream the reader can't open returns false here, with noSkin_ still set.
    if (!reader.LoadFromStream(skinStream_))
        return false;
    TQuickIni ini;
    QString name;
    // The first entry whose name contains ".ini" is taken as the description. Its size is checked
    // before parsing, so an oversized one never reaches TQuickIni.
    const QByteArray description = reader.ExtractEntryContaining(QStringLiteral(".ini"), name);
    QString refusal;
    if (description.size() > kSkinMaxDescriptionBytes)
        refusal = QStringLiteral("its description is %1 bytes, more than %2 allowed")
                      .arg(description.size())
                      .arg(kSkinMaxDescriptionBytes);
    else
        ini.LoadFromBytes(description);
    if (refusal.isEmpty() && ini.SectionsOverBound())
        refusal = QStringLiteral("its description has more than %1 sections").arg(kQuickIniMaxSections);
    // Built aside: a refused skin leaves the one in use as it was.
    TSkinModel next;
    // BuildSkin may fill refusal with its own reason. On any refusal, a set that built a skin
    // before gets its last good stream back and noSkin_ = false.
    if (!refusal.isEmpty() || !BuildSkin(next, ini, reader, &refusal)) {
        qCWarning(lcSkinSet).noquote() << "skin refused:" << refusal;
        if (built_) {
            skinStream_ = builtStream_;
            noSkin_ = false;
        }
        return false;
    }
    model_ = std::move(next);
    built_ = true;
    // Remembers the stream that produced model_, which is what a later refusal restores.
    builtStream_ = skinStream_;
    noSkin_ = false;
    return true;
}

QColor TSkinSet::FaceColor() const
{
    return gdi::toQColor(gdi::ColorToRGB(model_.Colors[scButtonFace]));
}

// Records the window in every case. A set OnFormSkin handler decides alone, and the built-in
// exclusions are then skipped. Otherwise SysMonthCal32 windows are excluded, and so are class
// names starting with Tfr when xcFastReport is set. doSkin is only ever cleared here, never set to
// true.
void TSkinSet::DoFormSkin(QWidget* window, const QString& className, bool& doSkin)
{
    lastWindow_ = window;
    if (OnFormSkin) {
        OnFormSkin(this, className, doSkin);
        return;
    }
    if (className == QLatin1String("SysMonthCal32"))
        doSkin = false;
    if (hasControl(xcFastReport) && className.startsWith(QLatin1String("Tfr")))
        doSkin = false;
}

void TSkinSet::DoSkinChanged()
{
    if (OnSkinChanged)
        OnSkinChanged(this);
}

void TSkinSet::ShowButtonHint(const QRect& rect, const QString& text)
{
    // Shows the tooltip only when xoCaptionButtonHint is set. hintShown_ blocks a second show
    // until HideButtonHint clears it.
    if (!hasOption(xoCaptionButtonHint) || hintShown_)
        return;
    QToolTip::showText(rect.topLeft(), text);
    hintShown_ = true;
}

void TSkinSet::HideButtonHint()
{
    if (!hintShown_)
        return;
    QToolTip::hideText();
    hintShown_ = false;
}

void TSkinSet::CaptureAppIcon()
{
    const QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull())
        return;
    constexpr int kSmallIcon = 16;
    QImage image = gdi::makeBitmap(kSmallIcon, kSmallIcon, 24);
    // Pixels the icon leaves uncovered keep this fuchsia fill.
    image.fill(gdi::toQColor(gdi::clFuchsia));
    {
        // The painter lives in its own block, so painting ends before the image is copied into
        // appIcon_.
        QPainter p(&image);
        p.drawPixmap(0, 0, icon.pixmap(kSmallIcon, kSmallIcon));
    }
    appIcon_ = image;
}

QByteArray StoredSkinFile()
{
    QFile file(QString::fromLatin1(kStoredSkinResource));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a main-form set the way a loaded form would: properties go in between BeginLayout and
// Loaded, and the default third-party map loses every TPngSpeedbutton line. An empty skinFile
// gives a zero prefix, so ReadSkinStream loads nothing. The read result is ignored and Loaded
// still runs.
TSkinSet* CreateSkinSet1(QObject* owner, const QByteArray& skinFile)
{
    auto* set = new TSkinSet(owner);
    set->setObjectName(QStringLiteral("SkinSet1"));
    set->BeginLayout();
    set->setActive(false);
    set->setDisableTag(kDefaultDisableTag);
    set->setSkinControls(kDefaultSkinControls);
    set->setOptions(static_cast<TSkinOptions>(bit(xoPreview) | bit(xoToolbarBK)));
    QStringList lines = DefaultSkinThirdParty();
    lines.removeAll(QStringLiteral("TPngSpeedbutton=pngspeedbutton"));
    set->setSkinThirdParty(lines);
    set->setSkinFormtype(sfMainform);
    set->setMenuUpdate(true);
    set->setMenuMerge(false);
    QByteArray stored = TSkinSet::StoredSkinStream(skinFile);
    QBuffer buffer(&stored);
    buffer.open(QIODevice::ReadOnly);
    set->ReadSkinStream(buffer);
    set->Loaded();
    return set;
}

} // namespace skin
