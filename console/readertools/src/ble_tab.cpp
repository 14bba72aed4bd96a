/*
 * Drives the Bluetooth level page: a range slider sets the high level, the high level sets the low
 * one, and both spin boxes keep their "$" labels in step. The buttons send the level write or read
 * through the shared command sender, using the reader number from the readers panel. Each step is
 * logged to the page's memo, or to a memo writer when one is set in its place.
 */
#include "readertools/ble_tab.h"

#include "ui_ble_page.h"
#include "ui_readers_panel.h"

namespace readertools
{

BleTab::BleTab(Ui::BlePage& page, Ui::ReadersPanel& readers, pages::CommandSender& sender,
               platform::Prompter& prompter, QObject* parent)
    : ToolController(sender, prompter, parent), page_(page), readers_(readers)
{
    page_.jvSpinBLE_H->setRange(0, 255);
    page_.jvSpinBLE_L->setRange(0, 255);
    page_.JvTrackBar1->setRange(1, 10);
    connect(page_.jvSpinBLE_H, &QSpinBox::valueChanged, this, &BleTab::jvSpinBLE_HChange);
    connect(page_.jvSpinBLE_L, &QSpinBox::valueChanged, this, &BleTab::jvSpinBLE_LChange);
    connect(page_.JvTrackBar1, &QSlider::valueChanged, this, &BleTab::JvTrackBar1Change);
    connectCommand(page_.btnSetLevelBLEAA, "définir levels", &BleTab::btnSetLevelBLEAAClick);
    connectCommand(page_.btnGetLevelBLE, "lire levels", &BleTab::btnGetLevelBLEClick);
    page_.Label43->setText(LevelLabel(page_.jvSpinBLE_H->value()));
    page_.Label44->setText(LevelLabel(page_.jvSpinBLE_L->value()));
}

void BleTab::memo(const QString& line)
{
    // An installed memo writer takes every line in place of the page's text box.
    if (memoWriter_)
        memoWriter_(line);
    else
        page_.mmoBle->appendPlainText(line);
}

void BleTab::jvSpinBLE_HChange()
{
    page_.Label43->setText(LevelLabel(page_.jvSpinBLE_H->value()));
    // Setting the low level here fires jvSpinBLE_LChange only when the value actually changes.
    page_.jvSpinBLE_L->setValue(LowLevelFor(page_.jvSpinBLE_H->value()));
    // The label follows even when the low level did not change.
    jvSpinBLE_LChange();
}

void BleTab::jvSpinBLE_LChange()
{
    page_.Label44->setText(LevelLabel(page_.jvSpinBLE_L->value()));
}

void BleTab::JvTrackBar1Change()
{
    // The slider drives the high level, which in turn resets the low level to 5 below it.
    page_.jvSpinBLE_H->setValue(HighLevelForRange(page_.JvTrackBar1->value()));
}

void BleTab::btnSetLevelBLEAAClick()
{
    const int high = page_.jvSpinBLE_H->value();
    const int low = page_.jvSpinBLE_L->value();
    memo(BleLevelWriteLine(high, low));
    const bool ok = send(BleLevelWriteCommand(high, low, version_, readers_.eNumLect->value())).ok;
    memo(ok ? QStringLiteral("< ok") : QStringLiteral("< err"));
}

void BleTab::btnGetLevelBLEClick()
{
    memo(QStringLiteral(">> get values..."));
    // The warning does not stop the read; the command is still sent.
    if (!BleFirmwareRecentEnough(version_))
        memo(QStringLiteral("!! version non compatible, mettre à jour les firmwares"));
    const int number = readers_.eNumLect->value();
    const pages::CommandResult r = send(pages::BluetoothLevelReadCommand(version_, number));
    pages::InfoPageContext context;
    context.version = version_;
    context.readerNumber = number;
    const pages::InfoPageResult page = pages::AnalyseInfoPage(8, r.ok, r.data, context);
    say(page.lines);
    if (page.bluetooth) {
        // High is set first because its change handler resets the low level; setting low
        // afterwards keeps the value read from the reader.
        page_.jvSpinBLE_H->setValue(page.bluetooth->high);
        page_.jvSpinBLE_L->setValue(page.bluetooth->low);
    }
    readers_.JvSpecialProgress1->setValue(0);
}

} // namespace readertools
