#pragma once

#include "readers/reader_dialog.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui
{
class TfrmReader;
}

// The reader dialog: name, number, Mini, Fmi, the link and its address or
// port, the MAC. The window fills it from an entry and reads it back on OK.
class TfrmReader : public QDialog
{
    Q_OBJECT
public:
    // ownAddress: the PC's own address, for the colour of the IP edit.
    TfrmReader(QWidget* parent, const QString& ownAddress);
    ~TfrmReader() override;

    void setData(const ReaderDialogData& data);
    [[nodiscard]] ReaderDialogData data() const;

    // The IP edit shows the warning colour (third octet not the PC's).
    [[nodiscard]] bool ipWarns() const { return ipWarns_; }
    [[nodiscard]] Ui::TfrmReader& form() { return *ui; }

private:
    void communicationChanged();
    void ipChanged();

    std::unique_ptr<Ui::TfrmReader> ui;
    QString ownAddress_;
    bool ipWarns_ = false;
};
