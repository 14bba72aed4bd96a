// Outside bytes as the description of a skin whose bitmaps are our stored
// skin's: the skin is loaded into a skin data component, a window holding
// every widget kind the engine skins is skinned with it, painted whole
// (frame, caption, menu bar and every control), then given its own look
// back. Margins, frame counts, styles and colours read from the text must
// never overflow, divide by zero, reach outside a bitmap or grow the work
// beyond the skin's bounds.
#include "skin/skin_reader.h"
#include "skin/skin_set.h"
#include "skin/skinned_form.h"
#include "skinpack/container_writer.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdlib>

namespace
{

// Every widget kind the engine skins, on one main window with a menu bar.
QMainWindow* everyKindWindow()
{
    // The window is built once, and every widget ends up in the central widget's layout, so the
    // window owns them all.
    auto* window = new QMainWindow;
    window->setWindowTitle(QStringLiteral("Tous les contrôles"));
    QMenu* file = window->menuBar()->addMenu(QStringLiteral("&Fichier"));
    file->addAction(QStringLiteral("&Quitter"));
    window->addToolBar(QStringLiteral("Outils"))->addAction(QStringLiteral("Lire"));
    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    // Widgets are placed four to a row: the fifth (n = 4) goes to row 1, column 0.
    int n = 0;
    const auto add = [&](QWidget* w) {
        grid->addWidget(w, n / 4, n % 4);
        ++n;
    };
    auto* button = new QPushButton(QStringLiteral("Lire"));
    // The default button, the button with a menu and the checked auto-raise tool button are the
    // same kinds in other states, which Qt draws differently.
    button->setDefault(true);
    add(button);
    auto* menuButton = new QPushButton(QStringLiteral("Actions"));
    menuButton->setMenu(new QMenu(menuButton));
    add(menuButton);
    auto* tool = new QToolButton;
    tool->setText(QStringLiteral("Plat"));
    tool->setAutoRaise(true);
    tool->setCheckable(true);
    tool->setChecked(true);
    add(tool);
    auto* arrow = new QToolButton;
    arrow->setArrowType(Qt::RightArrow);
    add(arrow);
    add(new QCommandLinkButton(QStringLiteral("Lien"), QStringLiteral("Description")));
    auto* check = new QCheckBox(QStringLiteral("USB"));
    // Tristate mode allows the third, partially checked state.
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
    add(check);
    auto* radio = new QRadioButton(QStringLiteral("Mini"));
    radio->setChecked(true);
    add(radio);
    auto* group = new QGroupBox(QStringLiteral("Options"));
    group->setCheckable(true);
    (new QVBoxLayout(group))->addWidget(new QRadioButton(QStringLiteral("Série")));
    add(group);
    add(new QLineEdit(QStringLiteral("1")));
    auto* spin = new QSpinBox;
    spin->setRange(-5, 5);
    add(spin);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("USB"), QStringLiteral("COM1")});
    add(combo);
    auto* editable = new QComboBox;
    editable->setEditable(true);
    // The editable combo is laid out right to left, which puts its arrow on the other side.
    editable->setLayoutDirection(Qt::RightToLeft);
    add(editable);
    auto* date = new QDateEdit(QDate(2026, 12, 13));
    // The calendar popup gives the date edit a drop-down button.
    date->setCalendarPopup(true);
    add(date);
    add(new QTimeEdit);
    auto* progress = new QProgressBar;
    progress->setValue(40);
    add(progress);
    auto* upright = new QProgressBar;
    upright->setOrientation(Qt::Vertical);
    // The bar stands upright and fills from the other end.
    upright->setInvertedAppearance(true);
    upright->setValue(70);
    add(upright);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(-5, 5);
    slider->setTickPosition(QSlider::TicksBothSides);
    add(slider);
    auto* standing = new QSlider(Qt::Vertical);
    standing->setTickPosition(QSlider::TicksBelow);
    add(standing);
    auto* bar = new QScrollBar(Qt::Horizontal);
    bar->setRange(0, 100);
    add(bar);
    auto* area = new QScrollArea;
    auto* inner = new QWidget;
    // The inner widget is larger than the area around it, so the area has content to scroll.
    inner->setMinimumSize(400, 300);
    area->setWidget(inner);
    add(area);
    auto* list = new QListWidget;
    auto* item = new QListWidgetItem(QStringLiteral("Lecteur"), list);
    // A checkable item draws a check indicator in the list.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    add(list);
    auto* table = new QTableWidget(3, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    // The sort indicator gives the header an extra arrow to draw.
    table->horizontalHeader()->setSortIndicatorShown(true);
    add(table);
    add(new QTextEdit(QStringLiteral("journal")));
    auto* mdi = new QMdiArea;
    // The maximized MDI child is the one found later and taken through its window states.
    mdi->addSubWindow(new QLabel(QStringLiteral("fille")))->showMaximized();
    add(mdi);
    // The size grip is added as an ordinary grid cell.
    add(new QSizeGrip(central));
    for (const QTabWidget::TabPosition where : {QTabWidget::North, QTabWidget::South, QTabWidget::West}) {
        auto* tabs = new QTabWidget;
        tabs->setTabPosition(where);
        // Only the South tabs are closable, so the three tab widgets differ in both position and
        // buttons.
        tabs->setTabsClosable(where == QTabWidget::South);
        if (where == QTabWidget::North)
            tabs->setProperty("Tag", 7777); // close crosses
        tabs->addTab(new QWidget, QStringLiteral("Carte"));
        tabs->addTab(new QWidget, QStringLiteral("Boutons"));
        add(tabs);
    }
    window->setCentralWidget(central);
    window->statusBar()->showMessage(QStringLiteral("Prêt"));
    // A fixed size gives every grab the same dimensions.
    window->resize(480, 360);
    window->show();
    return window;
}

// The stored skin's bitmaps under their names, made small so that a skin
// packs and loads quickly.
const QList<skinpack::SkinEntry>& bitmaps()
{
    // The list is built once. Entries named .ini, and entries that do not decode as BMP, are
    // dropped, so the fuzzed text is the only description in the skin.
    static const QList<skinpack::SkinEntry> entries = [] {
        skin::TSkinReader reader;
        if (!reader.LoadFromStream(skin::StoredSkinFile()))
            std::abort();
        QList<skinpack::SkinEntry> out;
        for (const QString& name : reader.names()) {
            if (name.endsWith(QLatin1String(".ini")))
                continue;
            QImage image = QImage::fromData(reader.ExtractEntry(name), "BMP");
            if (image.isNull())
                continue;
            // boundedTo only shrinks: a 100 x 10 bitmap becomes 48 x 10, and one already within 48
            // x 24 keeps its size. Every image is then saved in the same RGB888 format.
            image =
                image.scaled(image.size().boundedTo(QSize(48, 24))).convertToFormat(QImage::Format_RGB888);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "BMP");
            out.append({name, bytes});
        }
        return out;
    }();
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QApplication* app = [] {
        // The offscreen platform lets the target run without a display, unless the environment
        // already chooses a platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "orvan.skin.warning=false");
        static int argc = 1;
        static char name[] = "fuzz_skin_forms";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
    // The same window is reused for every input, so each run has to hand it back unskinned.
    static QMainWindow* window = everyKindWindow();

    // The shared list is copied so that appending fuzz.ini does not change it for later inputs.
    QList<skinpack::SkinEntry> entries = bitmaps();
    entries.append({QStringLiteral("fuzz.ini"),
                    QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))});
    const auto container = skinpack::WriteContainer(entries);
    // An input that cannot be written into a container ends the run without loading anything.
    if (!container)
        return 0;
    // The container is packed and wrapped as a stored skin stream, then read back through a
    // buffer, as a skin set would read a file.
    QByteArray stream = skin::TSkinSet::StoredSkinStream(skinpack::PackSkinFile(*container));
    QBuffer buffer(&stream);
    buffer.open(QIODevice::ReadOnly);
    skin::TSkinSet set;
    // Inputs that give no readable skin stop here, before any widget is touched.
    if (!set.ReadSkinStream(buffer) || set.NoSkin())
        return 0;
    {
        // The form lives in this block, so it is destroyed before the deferred deletions run
        // below.
        skin::TSkinnedForm form(window, &set);
        form.Start();
        (void)window->grab();
        // Painting again after deactivation draws the frame and caption in their inactive look.
        form.NcActivate(false);
        (void)window->grab();
        // The MDI child through its states: normal, minimized, maximized.
        auto* child = window->findChild<QMdiSubWindow*>();
        {
            skin::TSkinnedForm childForm(child, &set);
            childForm.Start();
            for (const Qt::WindowState state :
                 {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized}) {
                // Processing events lets the state change take effect before the window is
                // grabbed.
                child->setWindowState(state);
                QCoreApplication::processEvents();
                (void)window->grab();
            }
            // The child is unskinned before the main window and inside its own block, so its form
            // is gone before the parent's form ends.
            childForm.Unskin();
        }
        form.Unskin();
    }
    // Objects marked for later deletion during skinning are deleted here, so they do not pile up
    // across inputs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
