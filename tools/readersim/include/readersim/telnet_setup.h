#pragma once

// The serial-to-Ethernet module's Telnet set-up menu (port 9999): one prompt
// at a time, the next one written only after the answer to the previous one
// has been read (a line ending with CR). "9" saves and reboots the module: the
// Telnet and TCP ports close and come back, after the reboot time, on the new
// fixed address (an automatic address keeps the present one).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace readersim
{

class SimulatedReader;
class TcpEndpoint;

struct ModuleSetup {
    std::array<quint8, 4> address{0, 0, 0, 0}; // 0.0.0.0: automatic (DHCP)
    std::array<quint8, 4> gateway{0, 0, 0, 0};
    std::array<quint8, 4> dns{0, 0, 0, 0};
    int hostBits = 8;
    int baudRate = 9600;
    std::array<quint8, 4> remote{0, 0, 0, 0};
    QByteArray password; // the Telnet/Web manager password, empty when not set
};

class TelnetSetupEndpoint : public QObject
{
    Q_OBJECT
public:
    // tcp: the module's transparent port, moved with the module on a reboot.
    TelnetSetupEndpoint(SimulatedReader* reader, TcpEndpoint* tcp, QObject* parent = nullptr);
    ~TelnetSetupEndpoint() override;

    // Port 0 picks a free port; the same port is taken again after a reboot.
    [[nodiscard]] bool listen(const QHostAddress& address, quint16 port = 9999);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QHostAddress address() const;

    [[nodiscard]] const ModuleSetup& setup() const { return saved_; }
    void setSetup(const ModuleSetup& setup) { saved_ = setup; }
    void setRebootMs(int ms) { rebootMs_ = ms; }

    // "out <prompt>" and "in <line>" of every session, CR shown as \r.
    [[nodiscard]] const QStringList& transcript() const { return transcript_; }
    // Only the prompts written, in order.
    [[nodiscard]] QList<QByteArray> prompts() const;

signals:
    // The module saved its settings and is back on address after its reboot.
    void rebooted(const QHostAddress& address);

private:
    struct Question {
        QByteArray text;
        int lines = 1;
        std::function<void(const QList<QByteArray>&)> apply;
    };

    void accept();
    void receive();
    void ask(const Question& q);
    void askNext();
    void mainMenu();
    void serverQuestions();
    void channelQuestions();
    void octetQuestions(const QByteArray& intro, std::array<quint8, 4>& target);
    void yesNoOctets(const QByteArray& prompt, bool current, std::array<quint8, 4>& target,
                     const QByteArray& octetsIntro);
    void save();
    void endSession();

    QPointer<SimulatedReader> reader_;
    QPointer<TcpEndpoint> tcp_;
    QTcpServer* server_;
    QPointer<QTcpSocket> session_;
    QByteArray lineBuffer_;
    QList<QByteArray> answers_;
    QList<Question> queue_;
    Question current_;
    bool waiting_ = false;
    ModuleSetup saved_;
    ModuleSetup edit_;
    quint16 port_ = 9999;
    int rebootMs_ = 300;
    QStringList transcript_;
};

} // namespace readersim
