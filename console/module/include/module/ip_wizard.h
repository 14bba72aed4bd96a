#pragma once

// "Assistant": the IP set-up wizard of an IP reader. A welcome page, then
// "Fixe ou dynamique", "Adresse IP", "Masque", "Passerelle" and "Fin"; with
// "Dynamique (dhcp)" Next jumps to "Fin". An address page goes on only with a
// valid address, and says what is wrong with the one typed.

#include <QWizard>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace module
{

class IpWizard : public QWizard
{
    Q_OBJECT
public:
    enum PageId { Welcome, Mode, Address, Mask, Gateway, End };

    explicit IpWizard(QWidget* parent = nullptr);

    void setAddress(const QString& address);
    [[nodiscard]] bool fixed() const;
    [[nodiscard]] QString address() const;
    [[nodiscard]] QString mask() const;
    [[nodiscard]] QString gateway() const;

    [[nodiscard]] int nextId() const override;

    // Widgets, for tests and for the window's look.
    [[nodiscard]] QRadioButton* fixedButton() const { return fixed_; }
    [[nodiscard]] QRadioButton* dhcpButton() const { return dhcp_; }
    [[nodiscard]] QLineEdit* eWIPfixe() const { return eWIPfixe_; }
    [[nodiscard]] QLineEdit* eWMask() const { return eWMask_; }
    [[nodiscard]] QLineEdit* eWGateway() const { return eWGateway_; }
    [[nodiscard]] QPushButton* pingButton() const { return ping_; }
    // The message under an address field ("" while the address is valid).
    [[nodiscard]] QString errorText(PageId page) const;

signals:
    // "Test (ping)": the window copies address() and pings it.
    void pingRequested();

private:
    QRadioButton* fixed_;
    QRadioButton* dhcp_;
    QLineEdit* eWIPfixe_;
    QLineEdit* eWMask_;
    QLineEdit* eWGateway_;
    QPushButton* ping_;
    QLabel* errors_[3];
};

} // namespace module
