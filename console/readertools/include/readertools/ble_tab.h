#pragma once

#include "pages/reader_version.h"
#include "pages/version_read.h"
#include "readertools/ble_passage.h"
#include "readertools/tool_controller.h"

#include <functional>

namespace Ui
{
class BlePage;
class ReadersPanel;
} // namespace Ui

namespace readertools
{

// The tab "BLE": the two Bluetooth levels of page 8, read and written, with
// the range bar that proposes them.
class BleTab : public ToolController
{
    Q_OBJECT
public:
    // readers: eNumLect, the reader addressed, and the progress bar.
    BleTab(Ui::BlePage& page, Ui::ReadersPanel& readers, pages::CommandSender& sender,
           platform::Prompter& prompter, QObject* parent = nullptr);

    // Where the tab's memo lines go (default: straight into mmoBle); the window
    // hands them to its memo batch, so that they keep their order with the
    // log and status lines copied there.
    void setMemoWriter(std::function<void(const QString&)> writer) { memoWriter_ = std::move(writer); }

public slots:
    // What the version read found (VersionText, VersionNumber, AntennaVersion, ReaderType).
    void setReaderVersion(const pages::ReaderVersion& version) { version_ = version; }
    void jvSpinBLE_HChange();
    void jvSpinBLE_LChange();
    void JvTrackBar1Change();
    void btnSetLevelBLEAAClick();
    // Also the last step of the version read.
    void btnGetLevelBLEClick();

private:
    void memo(const QString& line);

    Ui::BlePage& page_;
    Ui::ReadersPanel& readers_;
    std::function<void(const QString&)> memoWriter_;
    pages::ReaderVersion version_;
};

} // namespace readertools
