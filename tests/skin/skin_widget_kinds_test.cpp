// What the button, range, edit and combo skinners draw for the kinds and
// states of our widgets, shown on a form, and each of them kept alive
// through resizing, a font and a style change, nested event loops and
// deletion in either order.
#include "skin/quick_ini.h"
#include "skin/skin_parts.h"
#include "skin/skin_reader.h"
#include "skin/skin_select.h"
#include "skin/skin_set.h"
#include "skin/skin_widgets.h"
#include "skinpack/container_writer.h"

#include "test_time.h"

#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSizeGrip>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace skin;

namespace
{

const int kScreenWaitMs = TestMs(5000); // a ceiling against a hang only

// Our stored skin with some sections of its description replaced.
QByteArray storedSkinWith(const QByteArray& extra)
{
    TSkinReader reader;
    if (!reader.LoadFromStream(StoredSkinFile()))
        return {};
    QList<skinpack::SkinEntry> entries;
    for (int i = 0; i < reader.count(); ++i) {
        QByteArray bytes = reader.ExtractEntry(reader.names()[i]);
        if (reader.names()[i].endsWith(QLatin1String(".ini")))
            bytes = extra + "\n" + bytes; // the first of two equal sections wins
        entries.append({reader.names()[i], bytes});
    }
    return skinpack::PackSkinFile(skinpack::WriteContainer(entries).value());
}

int darkPixels(const QImage& image, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 60)
                ++n;
    return n;
}

void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A form filled red, to tell it from the skin's colours.
void paintRed(QWidget& form)
{
    form.setAutoFillBackground(true);
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, QColor(200, 30, 40));
    form.setPalette(pal);
}

class SkinWidgetKindsTest : public ::testing::Test
{
protected:
    void SetUp() override { set_ = CreateSkinSet1(&owner_, StoredSkinFile()); }

    // The skinner the selection gives the widget as a child of a form.
    static TSkinControl* skinFor(QWidget* w, TSkinSet* data)
    {
        TControlInfo info = DescribeWidget(w);
        info.hasParent = true;
        return CreateSkinner(SelectSkinner(info, GatesOf(*data)), w, nullptr, data);
    }
    TSkinControl* skin(QWidget* w) { return skinFor(w, set_); }

    static QImage shown(QWidget* w, QSize size)
    {
        w->resize(size);
        w->show();
        return w->grab().toImage();
    }

    QObject owner_;
    TSkinSet* set_ = nullptr;
};

} // namespace

TEST_F(SkinWidgetKindsTest, SkinnersByTheirNamesAndKindsWithoutOne)
{
    QRadioButton radio(QStringLiteral("Mini"));
    EXPECT_NE(qobject_cast<TSkinRadioButton*>(skin(&radio)), nullptr);
    QSpinBox spin;
    TSkinnerChoice upDown;
    upDown.kind = TSkinnerKind::UpDown;
    EXPECT_NE(qobject_cast<TSkinUpDown*>(CreateSkinner(upDown, &spin, nullptr, set_)), nullptr);
    QWidget other;
    for (const TSkinnerKind kind :
         {TSkinnerKind::MediaPlayer, TSkinnerKind::ObjImage, TSkinnerKind::Tab31, TSkinnerKind::Sizer}) {
        TSkinnerChoice choice;
        choice.kind = kind;
        EXPECT_EQ(CreateSkinner(choice, &other, nullptr, set_), nullptr) << static_cast<int>(kind);
    }
}

TEST_F(SkinWidgetKindsTest, ToolButtonsAreSpeedButtons)
{
    QWidget form;
    paintRed(form);
    auto* flat = new QToolButton(&form);
    flat->setText(QStringLiteral("Lire"));
    flat->setAutoRaise(true);
    flat->setCheckable(true);
    flat->setGeometry(0, 0, 60, 24);
    auto* arrow = new QToolButton(&form);
    arrow->setArrowType(Qt::RightArrow);
    arrow->setGeometry(0, 30, 24, 24);
    auto* menuButton = new QPushButton(QStringLiteral("Actions"), &form);
    auto* menu = new QMenu(menuButton);
    menu->addAction(QStringLiteral("Un"));
    menuButton->setMenu(menu);
    menuButton->setGeometry(0, 60, 100, 24);
    for (QWidget* w :
         {static_cast<QWidget*>(flat), static_cast<QWidget*>(arrow), static_cast<QWidget*>(menuButton)})
        ASSERT_NE(qobject_cast<TSkinButton*>(skin(w)), nullptr);
    QImage grab = shown(&form, {120, 90});
    // Flat and up: the form shows through; held down: the Buttons frame.
    EXPECT_EQ(grab.pixelColor(2, 2), QColor(200, 30, 40));
    flat->setChecked(true);
    grab = form.grab().toImage();
    EXPECT_NE(grab.pixelColor(2, 2), QColor(200, 30, 40));
    // The arrow in the middle of its button, the triangle at the menu button's end.
    EXPECT_GT(darkPixels(grab, QRect(8, 36, 8, 12)), 3);
    EXPECT_GT(darkPixels(grab, QRect(84, 66, 12, 12)), 3);
    EXPECT_EQ(darkPixels(grab, QRect(4, 66, 12, 12)), 0);
}

namespace
{

int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The pixels a button's text puts on it: drawn with and without it.
int textPixels(QAbstractButton* b)
{
    const QImage with = b->grab().toImage();
    const QString text = b->text();
    b->setText(QString());
    const QImage without = b->grab().toImage();
    b->setText(text);
    return differing(with, without);
}

} // namespace

// Tool buttons with a text and no icon in Qt's own style (the picture
// alone, which they have not): flat, held down, with a menu, a tool bar's
// actions, the calendar's month and year; a command link's description.
TEST_F(SkinWidgetKindsTest, ToolButtonsWithoutAnIconShowTheirText)
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* flat = new QToolButton;
    flat->setText(QStringLiteral("Plat"));
    flat->setAutoRaise(true);
    auto* toggle = new QToolButton;
    toggle->setText(QStringLiteral("Actif"));
    toggle->setCheckable(true);
    toggle->setChecked(true);
    auto* menuButton = new QToolButton;
    menuButton->setText(QStringLiteral("Menu"));
    menuButton->setPopupMode(QToolButton::MenuButtonPopup);
    menuButton->setMenu(new QMenu(menuButton));
    auto* toolBar = new QToolBar;
    QAction* read = toolBar->addAction(QStringLiteral("Lire"));
    auto* calendar = new QCalendarWidget;
    auto* link =
        new QCommandLinkButton(QStringLiteral("Mise à jour"), QStringLiteral("Envoie le micrologiciel"));
    for (QWidget* w :
         {static_cast<QWidget*>(flat), static_cast<QWidget*>(toggle), static_cast<QWidget*>(menuButton),
          static_cast<QWidget*>(toolBar), static_cast<QWidget*>(calendar), static_cast<QWidget*>(link)})
        layout->addWidget(w);
    std::vector<QToolButton*> buttons{flat, toggle, menuButton,
                                      qobject_cast<QToolButton*>(toolBar->widgetForAction(read))};
    for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"})
        buttons.push_back(calendar->findChild<QToolButton*>(QLatin1String(name)));
    for (QToolButton* b : buttons) {
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        ASSERT_TRUE(b->icon().isNull());
        ASSERT_NE(qobject_cast<TSkinButton*>(skin(b)), nullptr);
    }
    ASSERT_NE(qobject_cast<TSkinButton*>(skin(link)), nullptr);
    (void)shown(&form, {320, 560});
    for (QToolButton* b : buttons)
        EXPECT_GT(textPixels(b), 15) << b->text().toStdString();
    const QImage withDescription = link->grab().toImage();
    link->setDescription(QString());
    EXPECT_GT(differing(withDescription, link->grab().toImage()), 30) << "the description line";
    // A tool button with an icon keeps showing the icon alone.
    QPixmap red(16, 16);
    red.fill(Qt::red);
    flat->setIcon(QIcon(red));
    EXPECT_EQ(textPixels(flat), 0);
}

// A size grip shows the face colour under its grip; a status bar's own grip
// is drawn by the bar's skinner.
TEST_F(SkinWidgetKindsTest, SizeGripsOnTheFaceColour)
{
    QWidget form;
    paintRed(form);
    auto* grip = new QSizeGrip(&form);
    grip->setGeometry(104, 64, 16, 16);
    ASSERT_EQ(DescribeWidget(grip).className, QStringLiteral("TSizeGrip"));
    ASSERT_NE(qobject_cast<TSkinSizer*>(skin(grip)), nullptr);
    const QImage grab = shown(&form, {120, 80});
    EXPECT_EQ(grab.pixelColor(105, 65), set_->FaceColor()) << "the grip's corner away from its dots";
    EXPECT_EQ(grab.pixelColor(90, 65), QColor(200, 30, 40)) << "beside it, the form";

    QStatusBar bar;
    bar.setSizeGripEnabled(true);
    auto* own = bar.findChild<QSizeGrip*>();
    ASSERT_NE(own, nullptr);
    // Its sizer bounds its drag (in an MDI child); the bar's skinner draws it.
    const auto* sizer = qobject_cast<TSkinSizer*>(skin(own));
    ASSERT_NE(sizer, nullptr);
    EXPECT_FALSE(sizer->PaintsItself());
}

TEST_F(SkinWidgetKindsTest, CheckableGroupBoxKeepsItsCheck)
{
    QGroupBox box(QStringLiteral("Options"));
    box.setCheckable(true);
    box.setChecked(true);
    skin(&box);
    const QImage on = shown(&box, {200, 80});
    QStyleOptionGroupBox opt;
    opt.initFrom(&box);
    opt.text = box.title();
    opt.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect check =
        box.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, &box);
    const QPoint c = check.center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, c, box.mapToGlobal(c), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &e);
    }
    EXPECT_FALSE(box.isChecked()) << "a click on the drawn check unchecks";
    const QImage off = box.grab().toImage();
    EXPECT_NE(on.copy(check), off.copy(check));
}

TEST_F(SkinWidgetKindsTest, HeaderSortMarkAndIcons)
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Date")});
    QPixmap red(12, 12);
    red.fill(Qt::red);
    model.setHeaderData(0, Qt::Horizontal, QIcon(red), Qt::DecorationRole);
    QTableView view;
    view.setModel(&model);
    view.horizontalHeader()->resizeSection(0, 120);
    view.horizontalHeader()->resizeSection(1, 120);
    view.horizontalHeader()->setSortIndicatorShown(true);
    view.horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    auto* h = new TSkinHeader(view.horizontalHeader());
    h->AttachHeader(view.horizontalHeader(), nullptr, set_);
    view.resize(300, 120);
    view.show();
    const QImage header = view.horizontalHeader()->viewport()->grab().toImage();
    int reds = 0;
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < header.height(); ++y)
            reds += header.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_GE(reds, 100) << "the icon";
    ASSERT_NE(set_->model().Headerbar, nullptr);
    const QColor mark = platform::gdi::toQColor(set_->model().Headerbar->NormalColour2);
    int marks = 0;
    for (int x = 120 + 100; x < 240; ++x)
        for (int y = 0; y < header.height(); ++y)
            marks += header.pixelColor(x, y) == mark;
    EXPECT_GE(marks, 4) << "the sort mark at the section's end";
}

TEST_F(SkinWidgetKindsTest, TrackBarTicks)
{
    for (const QSlider::TickPosition where :
         {QSlider::NoTicks, QSlider::TicksBelow, QSlider::TicksBothSides}) {
        QSlider slider(Qt::Horizontal);
        slider.setRange(0, 10);
        slider.setTickInterval(1);
        slider.setTickPosition(where);
        skin(&slider);
        const QImage grab = shown(&slider, {200, 30});
        const int below = darkPixels(grab, QRect(20, 26, 160, 4));
        const int above = darkPixels(grab, QRect(20, 0, 160, 5));
        EXPECT_EQ(below >= 10, where != QSlider::NoTicks) << where;
        EXPECT_EQ(above >= 10, where == QSlider::TicksBothSides) << where;
    }
    // A range of every int with a tick each: bounded work.
    QSlider wide(Qt::Horizontal);
    wide.setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    wide.setTickInterval(1);
    wide.setTickPosition(QSlider::TicksBelow);
    skin(&wide);
    (void)shown(&wide, {200, 30});
}

namespace
{

// Runs of columns with a dark pixel in the rows: the ticks drawn there.
int tickRuns(const QImage& image, int top, int rows)
{
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool dark = darkPixels(image, QRect(x, top, 1, rows)) > 0;
        runs += dark && !inRun;
        inRun = dark;
    }
    return runs;
}

} // namespace

// Without an interval of their own, ticks every single step, or every page
// step when single steps would be closer than 3 pixels, as Qt draws them.
TEST_F(SkinWidgetKindsTest, TicksWithoutAnIntervalFollowTheSingleStep)
{
    struct Case {
        int min, max, single, page, ticks;
    };
    for (const Case& c : {Case{-5, 5, 1, 10, 11}, Case{0, 100, 1, 10, 11}, Case{0, 20, 2, 5, 11}}) {
        QSlider slider(Qt::Horizontal);
        slider.setRange(c.min, c.max);
        slider.setSingleStep(c.single);
        slider.setPageStep(c.page);
        slider.setTickPosition(QSlider::TicksBelow);
        ASSERT_EQ(slider.tickInterval(), 0);
        skin(&slider);
        const QImage grab = shown(&slider, {200, 30});
        EXPECT_EQ(tickRuns(grab, 26, 4), c.ticks) << c.min << ".." << c.max;
    }
}

// On closable tabs the label stays clear of the close button Qt puts there.
TEST_F(SkinWidgetKindsTest, ClosableTabsKeepTheirLabelClearOfTheCloseButton)
{
    QTabWidget tabs;
    tabs.setTabsClosable(true);
    tabs.addTab(new QWidget, QStringLiteral("Carte"));
    tabs.addTab(new QWidget, QStringLiteral("Boutons"));
    ASSERT_NE(qobject_cast<TSkinTab*>(skin(&tabs)), nullptr);
    (void)shown(&tabs, {300, 120});
    QTabBar* bar = tabs.tabBar();
    const QWidget* close = bar->tabButton(1, QTabBar::RightSide);
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isVisible());
    // The bar alone, without the button over it; the label told by its
    // colour, which a disabled tab changes.
    const auto barAlone = [bar] {
        QImage image(bar->size(), QImage::Format_RGB32);
        bar->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    const QImage enabled = barAlone();
    bar->setTabEnabled(1, false);
    const QImage disabled = barAlone();
    bar->setTabEnabled(1, true);
    ASSERT_GT(differing(enabled, disabled), 20) << "the label is drawn";
    EXPECT_EQ(differing(enabled.copy(close->geometry()), disabled.copy(close->geometry())), 0)
        << "nothing of the label under the close button";
}

// A vertical bar fills from the bottom, from the top when inverted, and its
// text runs along it.
TEST_F(SkinWidgetKindsTest, VerticalProgressBarsFollowTheirAppearance)
{
    QProgressBar bar;
    bar.setOrientation(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setValue(70);
    bar.setTextVisible(false);
    skin(&bar);
    const QImage upwards = shown(&bar, {24, 200});
    bar.setInvertedAppearance(true);
    const QImage downwards = bar.grab().toImage();
    EXPECT_NE(upwards.pixelColor(12, 20), upwards.pixelColor(12, 180)) << "filled in part";
    EXPECT_EQ(downwards.pixelColor(12, 20), upwards.pixelColor(12, 180));
    EXPECT_EQ(downwards.pixelColor(12, 180), upwards.pixelColor(12, 20));

    bar.setTextVisible(true);
    const QImage withText = bar.grab().toImage();
    QRect text;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            if (withText.pixel(x, y) != downwards.pixel(x, y))
                text |= QRect(x, y, 1, 1);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GT(text.height(), text.width()) << "\"70%\" written along the bar, not cut across it";
    EXPECT_GT(text.height(), 20);
}

// Chunk margins at the ends of the integers, on a bar with a value: read
// bounded to 32767 pixels either way, and drawn.
TEST_F(SkinWidgetKindsTest, ChunkMarginsAtTheIntegersEnds)
{
    const struct {
        const char* declared;
        int read;
    } widths[] = {{"2147483647", 32767}, {"-2147483648", -32767}};
    for (const char* tile : {"1", "0"})
        for (const auto& [width, read] : widths) {
            QObject owner;
            QByteArray stored = TSkinSet::StoredSkinStream(storedSkinWith(
                QByteArray(
                    "[Progress]\nBitmap=Progress.bmp\nStyle=1\n[Progress.Chunk]\nImage=ProgressChunk.bmp\n"
                    "Tile=") +
                tile + "\nLeftWidth=" + width + "\nRightWidth=" + width + "\n"));
            TSkinSet* data = CreateSkinSet1(&owner, StoredSkinFile());
            QBuffer buffer(&stored);
            buffer.open(QIODevice::ReadOnly);
            ASSERT_TRUE(data->ReadSkinStream(buffer));
            ASSERT_EQ(data->model().ProgressChunk->LeftWidth, read);
            ASSERT_EQ(data->model().ProgressChunk->RightWidth, read);
            QProgressBar bar;
            bar.setRange(0, 100);
            bar.setValue(60);
            skinFor(&bar, data);
            (void)shown(&bar, {200, 20});
        }
}

TEST_F(SkinWidgetKindsTest, TiledProgressChunksAndTheComboStripInRightToLeft)
{
    QByteArray stored =
        TSkinSet::StoredSkinStream(storedSkinWith("[Progress]\nBitmap=Progress.bmp\nStyle=1\n[SunkEdge]"
                                                  "\nImage=ComboBoxBtn.bmp\nLeftWidth=3\nRightWidth=3\n"
                                                  "TopHeight=3\nBottomHeight=3\n"));
    QBuffer buffer(&stored);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(set_->ReadSkinStream(buffer));
    const TSkinModel& m = set_->model();
    ASSERT_EQ(m.Progress->Style, 1);
    ASSERT_EQ(m.ProgressChunk->Tile, 1);
    ASSERT_EQ(m.ComboButton->Style, 2);

    QProgressBar bar;
    bar.setTextVisible(false);
    bar.setRange(0, 100);
    bar.setValue(50);
    skin(&bar);
    const QImage grab = shown(&bar, {200, 20});
    const int cw = m.ProgressChunk->Bitmap.width();
    const int x0 = m.ProgressChunk->LeftWidth + 2;
    const int y = 10;
    // Whole chunks side by side: the pattern repeats every chunk width.
    for (int x = x0; x + cw < 90; ++x)
        EXPECT_EQ(grab.pixelColor(x, y), grab.pixelColor(x + cw, y)) << x;
    EXPECT_NE(grab.pixelColor(50, y), grab.pixelColor(150, y)) << "filled up to the position only";

    QImage sides[2];
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QComboBox combo;
        combo.addItem(QStringLiteral("USB"));
        combo.setLayoutDirection(direction);
        auto* c = qobject_cast<TSkinComBox*>(skin(&combo));
        ASSERT_NE(c, nullptr);
        sides[direction == Qt::RightToLeft] = shown(&combo, {150, 24});
        const QRect button = c->ButtonRect;
        EXPECT_EQ(button.left() < 75, direction == Qt::RightToLeft);
    }
    // The button drawn at the left from the mirrored strip: nearly the
    // left-to-right picture turned over (the text aside).
    const QImage turned = sides[0].mirrored(true, false);
    int differ = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 20; ++x)
            differ += turned.pixel(x, y) != sides[1].pixel(x, y);
    EXPECT_LT(differ, 20 * 24 / 10);
    EXPECT_NE(sides[0].copy(0, 0, 20, 24), sides[1].copy(0, 0, 20, 24));
}

// How far a skinned bar fills, as the screen shows it: two bars side by
// side, one at the range and value of the case, the other at the range
// 0..100 and the value that must fill it alike. Plain bars fill by
// (value - minimum) / (maximum - minimum), chunk bars by value / maximum;
// either only when the maximum and the value are above 0.
TEST_F(SkinWidgetKindsTest, ProgressFillAsTheScreenShowsIt)
{
    const struct {
        const char* what;
        QByteArray description;
    } skins[] = {
        {"plain", ""},
        {"tiled chunks", "[Progress]\nBitmap=Progress.bmp\nStyle=1\n"},
        {"stretched chunk",
         "[Progress]\nBitmap=Progress.bmp\nStyle=1\n[Progress.Chunk]\nImage=ProgressChunk.bmp\n"
         "LeftWidth=2\nRightWidth=2\nTopHeight=2\nBottomHeight=2\nTile=0\n"},
    };
    struct Case {
        int low, high, value;
        int plainAs, chunkAs; // the value on 0..100 that fills alike
    };
    const Case cases[] = {
        {0, 100, 40, 40, 40},    {50, 100, 75, 50, 75}, {-100, 100, -50, 0, 0},
        {-100, 100, 50, 75, 50}, {-100, 0, -50, 0, 0},  {0, 200, 150, 75, 75},
    };
    for (const auto& k : skins) {
        SCOPED_TRACE(k.what);
        QObject owner;
        TSkinSet* data = CreateSkinSet1(&owner, StoredSkinFile());
        if (!k.description.isEmpty()) {
            QByteArray stored = TSkinSet::StoredSkinStream(storedSkinWith(k.description));
            QBuffer buffer(&stored);
            buffer.open(QIODevice::ReadOnly);
            ASSERT_TRUE(data->ReadSkinStream(buffer));
            ASSERT_EQ(data->model().Progress->Style, 1);
        }
        const bool chunks = data->model().Progress->Style == 1;
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        QProgressBar* bars[2];
        for (QProgressBar*& bar : bars) {
            bar = new QProgressBar;
            bar->setTextVisible(false);
            bar->setFixedSize(200, 20);
            layout->addWidget(bar);
            skinFor(bar, data);
        }
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const auto same = [&] {
            const QImage screen = form.screen()->grabWindow(form.winId()).toImage();
            return screen.copy(bars[0]->geometry()) == screen.copy(bars[1]->geometry());
        };
        // The reference fills: a bar at 75 is not an empty one.
        bars[0]->setRange(0, 100);
        bars[0]->setValue(75);
        bars[1]->setRange(0, 100);
        bars[1]->setValue(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !same(); }, kScreenWaitMs));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " at " << c.value);
            bars[0]->setRange(c.low, c.high);
            bars[0]->setValue(c.value);
            bars[1]->setValue(chunks ? c.chunkAs : c.plainAs);
            EXPECT_TRUE(QTest::qWaitFor(same, kScreenWaitMs));
        }
    }
}

TEST_F(SkinWidgetKindsTest, OnlyPickersWithADropDownGetTheArrow)
{
    QDateEdit dropDown;
    dropDown.setCalendarPopup(true);
    QTimeEdit time;
    ASSERT_FALSE(time.calendarPopup());
    for (QDateTimeEdit* w : {static_cast<QDateTimeEdit*>(&dropDown), static_cast<QDateTimeEdit*>(&time)})
        ASSERT_NE(qobject_cast<TSkinDateTime*>(skin(w)), nullptr);
    const QImage withArrow = shown(&dropDown, {140, 26});
    const QImage withUpDown = shown(&time, {140, 26});
    // The up-down halves differ top and bottom; the one arrow is one frame.
    const int x = 140 - 10;
    EXPECT_NE(withUpDown.copy(x - 4, 4, 8, 8), withUpDown.copy(x - 4, 14, 8, 8));
    EXPECT_NE(withArrow.copy(x - 6, 3, 12, 20), withUpDown.copy(x - 6, 3, 12, 20));
    // The time edit keeps its spin behaviour.
    const QTime before = time.time();
    time.setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&time, &up);
    EXPECT_NE(time.time(), before);
}

namespace
{

QListWidget* newCheckList()
{
    auto* list = new QListWidget;
    for (const auto& [text, state] :
         {std::pair{"Lecteur A", Qt::Checked}, std::pair{"Lecteur B", Qt::Unchecked},
          std::pair{"Lecteur C", Qt::PartiallyChecked}}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(state);
    }
    return list;
}

// How many of the frame's opaque pixels the picture shows at the rectangle.
double frameMatch(const QImage& picture, const QRect& at, const QImage& strip, int frame, int frames)
{
    const int fw = strip.width() / frames;
    const QImage f =
        strip.copy((frame - 1) * fw, 0, fw, strip.height()).convertToFormat(QImage::Format_RGB32);
    int opaque = 0;
    int same = 0;
    for (int y = 0; y < f.height(); ++y)
        for (int x = 0; x < f.width(); ++x) {
            const QRgb c = f.pixel(x, y) & 0xFFFFFF;
            if (c == 0xFF00FF)
                continue;
            ++opaque;
            same += (picture.pixel(at.left() + x, at.top() + y) & 0xFFFFFF) == c;
        }
    return opaque ? double(same) / opaque : 0.0;
}

} // namespace

TEST_F(SkinWidgetKindsTest, CheckListItemsDrawTheSkinsCheckImagesAndStillToggle)
{
    std::unique_ptr<QListWidget> list(newCheckList());
    QListWidget plainList; // a list without checks stays a list box
    plainList.addItem(QStringLiteral("Lecteur"));
    EXPECT_EQ(DescribeWidget(&plainList).className, QStringLiteral("TListBox"));
    ASSERT_EQ(DescribeWidget(list.get()).className, QStringLiteral("TCheckListBox"));
    const QImage plain = shown(list.get(), {200, 120});

    auto* s = qobject_cast<TSkinCheckList*>(skin(list.get()));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->DrawsItems());
    list->update();
    pump(1);
    EXPECT_NE(list->grab().toImage(), plain);
    const TSkinItemButton& b = set_->model().Buttons;
    const int frames = std::max(1, b.CheckButtonFrame);
    QImage items = list->viewport()->grab().toImage();
    struct Row {
        int row;
        TCheckMark mark;
    };
    for (const Row& r : {Row{0, cmChecked}, Row{1, cmUnchecked}, Row{2, cmIndeterminate}}) {
        const QRect check = s->CheckRect(list->visualItemRect(list->item(r.row)));
        ASSERT_FALSE(check.isEmpty());
        EXPECT_GT(frameMatch(items, check, b.CheckBitmap, CheckBoxFrame(r.mark, true, frames), frames), 0.95)
            << "row " << r.row;
    }
    const QRect first = s->CheckRect(list->visualItemRect(list->item(0)));
    const QRect second = s->CheckRect(list->visualItemRect(list->item(1)));
    EXPECT_NE(items.copy(first), items.copy(second));

    // A click on the drawn check toggles the item; one on its text does not.
    const auto click = [&list](QPoint at) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &e);
        }
    };
    click(second.center());
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    click(QPoint(second.right() + 40, second.center().y()));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    click(first.center());
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    items = list->viewport()->grab().toImage();
    EXPECT_GT(frameMatch(items, first, b.CheckBitmap, CheckBoxFrame(cmUnchecked, true, frames), frames),
              0.95);

    // Unskinned: the list's own look again, checks and all.
    list->item(0)->setCheckState(Qt::Checked);
    list->item(1)->setCheckState(Qt::Unchecked);
    list->clearSelection();
    list->setCurrentItem(nullptr);
    s->Unskin();
    s->Release();
    pump(1);
    EXPECT_EQ(list->grab().toImage(), plain);
}

// Every kind here alive: resized, re-fonted, told its style changed, painted
// inside a nested loop, then deleted before or after the skin data.
TEST_F(SkinWidgetKindsTest, AliveThroughTheirLives)
{
    using Make = std::function<QWidget*()>;
    const std::vector<Make> makers = {
        [] {
            auto* b = new QToolButton;
            b->setAutoRaise(true);
            b->setArrowType(Qt::DownArrow);
            return b;
        },
        [] {
            auto* b = new QPushButton(QStringLiteral("Menu"));
            b->setMenu(new QMenu(b));
            return b;
        },
        [] {
            auto* g = new QGroupBox(QStringLiteral("G"));
            g->setCheckable(true);
            return g;
        },
        [] {
            auto* s = new QSlider(Qt::Vertical);
            s->setTickPosition(QSlider::TicksBothSides);
            return s;
        },
        [] { return new QTimeEdit; },
        [] {
            auto* d = new QDateEdit;
            d->setCalendarPopup(true);
            return d;
        },
        [] { return new QRadioButton(QStringLiteral("R")); },
        [] { return newCheckList(); },
        [] {
            auto* b = new QToolButton;
            b->setText(QStringLiteral("Plat"));
            b->setAutoRaise(true);
            return b;
        },
        [] { return new QCommandLinkButton(QStringLiteral("Lien"), QStringLiteral("Description")); },
        [] {
            auto* t = new QTabWidget;
            t->setTabsClosable(true);
            t->addTab(new QWidget, QStringLiteral("Boutons"));
            return t;
        },
        [] {
            auto* p = new QProgressBar;
            p->setOrientation(Qt::Vertical);
            p->setInvertedAppearance(true);
            p->setValue(70);
            return p;
        },
        [] { return new QSizeGrip(nullptr); },
        [] {
            auto* s = new QSlider(Qt::Horizontal);
            s->setRange(-5, 5);
            s->setTickPosition(QSlider::TicksBelow);
            return s;
        },
    };
    for (const bool dataFirst : {false, true})
        for (const Make& make : makers) {
            QObject owner;
            TSkinSet* data = CreateSkinSet1(&owner, StoredSkinFile());
            std::unique_ptr<QWidget> w(make());
            TSkinControl* s = skinFor(w.get(), data);
            ASSERT_NE(s, nullptr) << w->metaObject()->className();
            w->show();
            for (const QSize size : {QSize(10, 10), QSize(300, 200), QSize(0, 0), QSize(80, 30)}) {
                w->resize(size);
                pump(1);
            }
            QFont f = w->font();
            f.setPointSize(f.pointSize() + 6);
            w->setFont(f);
            QEvent style(QEvent::StyleChange);
            QApplication::sendEvent(w.get(), &style);
            QTimer::singleShot(0, w.get(), [&w] { (void)w->grab(); });
            pump(5);
            // The widget goes last (its skinner and the skin data before it) or first.
            if (dataFirst) {
                delete s;
                delete data;
                w->update();
                pump(1);
            }
            w.reset();
            pump(1);
        }
}
