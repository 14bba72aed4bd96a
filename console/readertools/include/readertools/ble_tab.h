#pragma once

#include "pages/reader_version.h"
#include "pages/version_read.h"
#include "readertools/ble_passage.h"
#include "readertools/tool_controller.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;

namespace readertools
{

// The tab "BLE": the two Bluetooth levels of page 8, read and written, with
// the range bar that proposes them.
class BleTab : public ToolController
{
    Q_OBJECT
public:
    struct Controls {
        QSpinBox* jvSpinBLE_H = nullptr;
        QSpinBox* jvSpinBLE_L = nullptr;
        QLabel* Label43 = nullptr;
        QLabel* Label44 = nullptr;
        QSlider* JvTrackBar1 = nullptr;
        QPushButton* btnSetLevelBLEAA = nullptr;
        QPushButton* btnGetLevelBLE = nullptr;
        QPlainTextEdit* mmoBle = nullptr;
        QSpinBox* eNumLect = nullptr;
        QProgressBar* JvSpecialProgress1 = nullptr; // optional
    };

    BleTab(const Controls& controls, pages::CommandSender& sender, platform::Prompter& prompter,
           QObject* parent = nullptr);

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

    Controls c_;
    std::function<void(const QString&)> memoWriter_;
    pages::ReaderVersion version_;
};

} // namespace readertools
