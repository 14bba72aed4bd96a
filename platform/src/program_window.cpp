#include "platform/program_window.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace platform
{

namespace
{
constexpr int kConnectWaitMs = 300;
constexpr qsizetype kMaxMessage = 16;
} // namespace

ProgramWindow::ProgramWindow(const QString& className, const QString& title, QObject* parent)
    : QObject(parent), server_(std::make_unique<QLocalServer>())
{
    const QString name = socketName(className, title);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A live owner of the name keeps its window (listening would replace its
    // socket); only a socket file left by a crashed owner is taken over.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectWaitMs)) {
        probe.abort();
        return;
    }
    if (!server_->listen(name)) {
        QLocalServer::removeServer(name);
        (void)server_->listen(name);
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                const QByteArray msg = s->read(kMaxMessage);
                if (msg.startsWith("quit"))
                    emit quitRequested();
                s->disconnectFromServer();
            });
        }
    });
}

ProgramWindow::~ProgramWindow() = default;

bool ProgramWindow::isListening() const
{
    return server_->isListening();
}

QString ProgramWindow::socketName(const QString& className, const QString& title)
{
    // Titles hold any character: the name carries a digest of class and title.
    const QByteArray key = className.toUtf8() + '\x1f' + title.toUtf8();
    return QStringLiteral("orvan-window-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24));
}

bool ProgramWindow::postQuit(const QString& className, const QString& title)
{
    QLocalSocket s;
    s.connectToServer(socketName(className, title));
    if (!s.waitForConnected(kConnectWaitMs))
        return false;
    s.write("quit\n");
    s.waitForBytesWritten(kConnectWaitMs);
    s.disconnectFromServer();
    return true;
}

} // namespace platform
