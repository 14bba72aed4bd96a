/*
 * Builds a six-page Qt wizard for a reader's IP settings: a welcome page, a fixed-or-DHCP choice,
 * then address, mask and gateway pages that each hold Next until their field parses as a dotted
 * address, and a closing text page. IpWizard creates the three line edits and error labels and
 * lends them to the pages, whose layouts take them over. The wizard then reads them back through
 * trimmed accessors and errorText. Choosing DHCP makes nextId jump from the mode page straight to
 * the end, and the ping button only raises pingRequested for a listener to answer.
 */
#include "module/ip_wizard.h"

#include "module/address_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace module
{

namespace
{

// A page whose Next waits for a valid dotted address in its field.
class AddressPage : public QWizardPage
{
public:
    // Adding the field and label to the layout reparents them to the page, so the page owns
    // widgets the wizard still points at.
    AddressPage(const QString& title, QLineEdit* field, QLabel* error) : field_(field), error_(error)
    {
        setTitle(title);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(field_);
        layout->addWidget(error_);
        QPalette p = error_->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        error_->setPalette(p);
        // Every edit reparses the text, shows its error (empty when it parses) and emits
        // completeChanged so QWizard re-asks isComplete and enables or disables Next.
        connect(field_, &QLineEdit::textChanged, this, [this] {
            const ParsedAddress a = ParseDottedAddress(field_->text());
            error_->setText(a.error);
            emit completeChanged();
        });
    }
    // Parses afresh on each call, so a field filled before the page is shown, like the mask's
    // starting value, is judged without any edit.
    [[nodiscard]] bool isComplete() const override
    {
        return ParseDottedAddress(field_->text()).octets.has_value();
    }

private:
    QLineEdit* field_;
    QLabel* error_;
};

QWizardPage* textPage(const QString& title, const QString& text)
{
    auto* page = new QWizardPage;
    page->setTitle(title);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    return page;
}

} // namespace

IpWizard::IpWizard(QWidget* parent)
    : QWizard(parent), fixed_(new QRadioButton(QStringLiteral("Fixe"))),
      dhcp_(new QRadioButton(QStringLiteral("Dynamique (dhcp)"))), eWIPfixe_(new QLineEdit),
      eWMask_(new QLineEdit(QStringLiteral("255.255.255.0"))),
      eWGateway_(new QLineEdit(QStringLiteral("0.0.0.0"))),
      ping_(new QPushButton(QStringLiteral("Test (ping)"))), errors_{new QLabel, new QLabel, new QLabel}
{
    setWindowTitle(QStringLiteral("Assistant"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Annuler"));
    eWIPfixe_->setObjectName(QStringLiteral("eWIPfixe"));
    eWMask_->setObjectName(QStringLiteral("eWMask"));
    eWGateway_->setObjectName(QStringLiteral("eWGateway"));

    setPage(Welcome, textPage(QStringLiteral("Réglage IP lecteur"),
                              QStringLiteral("Assistant à la configuration en ip fixe ou dynamique")));

    auto* mode = new QWizardPage;
    mode->setTitle(QStringLiteral("Fixe ou dynamique"));
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(fixed_);
    modeLayout->addWidget(dhcp_);
    fixed_->setChecked(true);
    setPage(Mode, mode);

    auto* address = new AddressPage(QStringLiteral("Adresse IP"), eWIPfixe_, errors_[0]);
    // The page's layout is the QVBoxLayout built in its constructor, so the button lands under the
    // error label.
    address->layout()->addWidget(ping_);
    connect(ping_, &QPushButton::clicked, this, &IpWizard::pingRequested);
    setPage(Address, address);
    setPage(Mask, new AddressPage(QStringLiteral("Masque"), eWMask_, errors_[1]));
    setPage(Gateway, new AddressPage(QStringLiteral("Passerelle"), eWGateway_, errors_[2]));
    setPage(End, textPage(QStringLiteral("Fin"),
                          QStringLiteral("Cliquez sur Finish pour valider\r\n"
                                         "puis sur Send pour envoyer la configuration au lecteur")));
}

// setText fires textChanged, so the Address page's error label and Next state follow the new
// value.
void IpWizard::setAddress(const QString& address)
{
    eWIPfixe_->setText(address);
}

bool IpWizard::fixed() const
{
    return fixed_->isChecked();
}

QString IpWizard::address() const
{
    return eWIPfixe_->text().trimmed();
}

QString IpWizard::mask() const
{
    return eWMask_->text().trimmed();
}

QString IpWizard::gateway() const
{
    return eWGateway_->text().trimmed();
}

// The default nextId visits page ids in ascending order; with DHCP picked on the Mode page,
// Address, Mask and Gateway are skipped and End follows.
int IpWizard::nextId() const
{
    if (currentId() == Mode && dhcp_->isChecked())
        return End;
    return QWizard::nextId();
}

// Gives the last parse error shown on that page; it stays empty until the field's text first
// changes, and any other page gives an empty string.
QString IpWizard::errorText(PageId page) const
{
    switch (page) {
    case Address:
        return errors_[0]->text();
    case Mask:
        return errors_[1]->text();
    case Gateway:
        return errors_[2]->text();
    default:
        return {};
    }
}

} // namespace module
