// The reader dialog.
#include "tfrmreader.h"

#include "ui_tfrmreader.h"

#include "platform/desktop_alert.h"

TfrmReader::TfrmReader(QWidget* parent, const QString& ownAddress)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmReader>()), ownAddress_(ownAddress)
{
    ui->setupUi(this);
    // Only the button being switched on reacts, so one change of link runs communicationChanged
    // once, not a second time for the button being switched off.
    for (QRadioButton* b : {ui->rgCom_0, ui->rgCom_1, ui->rgCom_2})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                communicationChanged();
        });
    connect(ui->eIP, &QLineEdit::textChanged, this, &TfrmReader::ipChanged);
    // The edits' visibility is set for the buttons' starting state, since no toggle has fired yet.
    communicationChanged();
}

TfrmReader::~TfrmReader() = default;

void TfrmReader::setData(const ReaderDialogData& d)
{
    ui->eNom->setText(d.Nom);
    ui->seNumero->setValue(d.Numero);
    ui->cbMini->setChecked(d.Mini);
    ui->cbFmi->setChecked(d.Fmi);
    switch (d.Comm) {
    case ReaderDialogData::Communication::Ip:
        ui->rgCom_0->setChecked(true);
        break;
    case ReaderDialogData::Communication::Usb:
        ui->rgCom_1->setChecked(true);
        break;
    case ReaderDialogData::Communication::Com:
        ui->rgCom_2->setChecked(true);
        break;
    }
    ui->eIP->setText(d.Ip);
    ui->sePort->setValue(d.Port);
    ui->eMac->setText(d.Mac);
    // Both are called again here because setChecked on a button that is already checked, or an IP
    // text equal to the current one, emits no signal; without these calls the edits' visibility
    // and colour would not follow the entry.
    communicationChanged();
    ipChanged();
}

ReaderDialogData TfrmReader::data() const
{
    ReaderDialogData d;
    d.Nom = ui->eNom->text();
    d.Numero = ui->seNumero->value();
    d.Mini = ui->cbMini->isChecked();
    d.Fmi = ui->cbFmi->isChecked();
    // When neither the IP nor the COM button is checked, including when none is, the link reads as
    // USB.
    d.Comm = ui->rgCom_0->isChecked()   ? ReaderDialogData::Communication::Ip
             : ui->rgCom_2->isChecked() ? ReaderDialogData::Communication::Com
                                        : ReaderDialogData::Communication::Usb;
    d.Ip = ui->eIP->text();
    d.Port = ui->sePort->value();
    d.Mac = ui->eMac->text();
    return d;
}

void TfrmReader::communicationChanged()
{
    const ReaderDialogData::Communication c = data().Comm;
    ui->eIP->setVisible(DialogShowsIpEdit(c));
    ui->sePort->setVisible(DialogShowsPortEdit(c));
}

void TfrmReader::ipChanged()
{
    ipWarns_ = IpEditWarns(ui->eIP->text(), ownAddress_);
    QPalette p = ui->eIP->palette();
    // Without a warning the edit takes back the dialog's own base colour, so a cleared warning
    // leaves no colour behind.
    p.setColor(QPalette::Base,
               ipWarns_ ? platform::ColourFromValue(kIpEditWarnColour) : palette().color(QPalette::Base));
    ui->eIP->setPalette(p);
}
