#include "readertools/ble_tab.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace readertools
{

BleTab::BleTab(const Controls& controls, pages::CommandSender& sender, platform::Prompter& prompter,
               QObject* parent)
    : ToolController(sender, prompter, parent), c_(controls)
{
    c_.jvSpinBLE_H->setRange(0, 255);
    c_.jvSpinBLE_L->setRange(0, 255);
    c_.JvTrackBar1->setRange(1, 10);
    connect(c_.jvSpinBLE_H, &QSpinBox::valueChanged, this, &BleTab::jvSpinBLE_HChange);
    connect(c_.jvSpinBLE_L, &QSpinBox::valueChanged, this, &BleTab::jvSpinBLE_LChange);
    connect(c_.JvTrackBar1, &QSlider::valueChanged, this, &BleTab::JvTrackBar1Change);
    connect(c_.btnSetLevelBLEAA, &QPushButton::clicked, this, &BleTab::btnSetLevelBLEAAClick);
    connect(c_.btnGetLevelBLE, &QPushButton::clicked, this, &BleTab::btnGetLevelBLEClick);
    c_.Label43->setText(LevelLabel(c_.jvSpinBLE_H->value()));
    c_.Label44->setText(LevelLabel(c_.jvSpinBLE_L->value()));
}

void BleTab::memo(const QString& line)
{
    if (memoWriter_)
        memoWriter_(line);
    else
        c_.mmoBle->appendPlainText(line);
}

void BleTab::jvSpinBLE_HChange()
{
    c_.Label43->setText(LevelLabel(c_.jvSpinBLE_H->value()));
    c_.jvSpinBLE_L->setValue(LowLevelFor(c_.jvSpinBLE_H->value()));
    // The label follows even when the low level did not change.
    jvSpinBLE_LChange();
}

void BleTab::jvSpinBLE_LChange()
{
    c_.Label44->setText(LevelLabel(c_.jvSpinBLE_L->value()));
}

void BleTab::JvTrackBar1Change()
{
    c_.jvSpinBLE_H->setValue(HighLevelForRange(c_.JvTrackBar1->value()));
}

void BleTab::btnSetLevelBLEAAClick()
{
    const int high = c_.jvSpinBLE_H->value();
    const int low = c_.jvSpinBLE_L->value();
    memo(BleLevelWriteLine(high, low));
    const bool ok = send(BleLevelWriteCommand(high, low, version_, c_.eNumLect->value())).ok;
    memo(ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
}

void BleTab::btnGetLevelBLEClick()
{
    memo(QStringLiteral(">> get values..."));
    if (!BleFirmwareRecentEnough(version_))
        memo(QStringLiteral("!! version non compatible, mettre à jour les firmwares"));
    const int number = c_.eNumLect->value();
    const pages::CommandResult r = send(pages::BluetoothLevelReadCommand(version_, number));
    pages::InfoPageContext context;
    context.version = version_;
    context.readerNumber = number;
    const pages::InfoPageResult page = pages::AnalyseInfoPage(8, r.ok, r.data, context);
    say(page.lines);
    if (page.bluetooth) {
        c_.jvSpinBLE_H->setValue(page.bluetooth->high);
        c_.jvSpinBLE_L->setValue(page.bluetooth->low);
    }
    if (c_.JvSpecialProgress1)
        c_.JvSpecialProgress1->setValue(0);
}

} // namespace readertools
