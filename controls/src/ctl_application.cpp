/*
 * Gives the program one application object that holds its executable path, log file name, settings
 * path and theme choice, and keeps one running copy per user. The constructor registers itself as
 * the process-wide instance, then tries a lock file named after the executable in the runtime
 * folder. The copy that gets the lock listens on a local socket beside it. A later copy only sets
 * previousInstance_; its ActivatePreviousInstance sends one line to that socket, and the holder
 * then restores its main window and emits activationRequested.
 */
#include "controls/ctl_application.h"

#include "controls/ctl_ini_ctrl.h"
#include "controls/ctl_timer_pool.h"
#include "controls/ctl_utils.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QStandardPaths>
#include <QWidget>

Q_LOGGING_CATEGORY(lcCtlApp, "orvan.controls.application")

namespace
{

TCTLApplication* gApplication = nullptr;

// This is the only request the holder acts on; the received line, newline included, must equal
// these bytes.
constexpr char kActivate[] = "activate\n";
constexpr int kSendTimeoutMs = 1000;
// Bytes a client may send without a newline before its socket is aborted; also the limit passed to
// readLine.
constexpr qint64 kMaxRequest = 64;

} // namespace

TCTLApplication::TCTLApplication(const QString& executablePath)
    : executablePath_(executablePath.isEmpty() ? ctl::ExecutablePath() : executablePath)
{
    // The upper-cased file name of the executable names both the lock file and the socket, so
    // every copy of one executable meets at the same pair.
    instanceName_ = QFileInfo(executablePath_.toUpper()).fileName();
    iniCtrl_ = new TCTLIniCtrl(this);
    timerPool_ = new TCTLTimerPool(this, 50);
    logFileName_ = LogFileNameFor(QString(), logPrefix_, executablePath_);
    gApplication = this;

    const QString folder = InstanceFolder();
    // With no runtime folder or name there is nowhere to put the lock or socket, so
    // previousInstance_ stays false and this copy acts as the first.
    if (folder.isEmpty() || instanceName_.isEmpty()) {
        qCWarning(lcCtlApp) << "no runtime folder; previous-instance test skipped";
        return;
    }
    lock_ = std::make_unique<QLockFile>(LockFilePath());
    // The lock is held for the life of the program: only a dead holder makes it stale.
    lock_->setStaleLockTime(0);
    // A timeout of 0 means one attempt with no wait. Getting the lock makes this the listening
    // copy; LockFailedError means another live process holds it.
    if (lock_->tryLock(0)) {
        listen();
    } else if (lock_->error() == QLockFile::LockFailedError) {
        previousInstance_ = true;
    } else {
        qCWarning(lcCtlApp) << "lock file not usable:" << LockFilePath();
    }
}

TCTLApplication::~TCTLApplication()
{
    if (server_)
        server_->close();
    if (lock_)
        lock_->unlock();
    // Only the registered instance clears the global, so destroying an older object cannot blank
    // out a newer one.
    if (gApplication == this)
        gApplication = nullptr;
}

QString TCTLApplication::LogFileNameFor(const QString& name, TCTLPathPrefix prefix,
                                        const QString& executablePath)
{
    QString file = name;
    // An empty name takes the executable path with its extension changed to .LOG, and a name with
    // no extension gains .LOG, so "trace" becomes "trace.LOG". That name is returned as is under
    // ppFixed; otherwise its file part is appended to the prefix directory.
    if (file.isEmpty())
        file = ctl::ChangeFileExt(executablePath, QStringLiteral(".LOG"));
    else if (ctl::ExtractFileExt(file).isEmpty())
        file += QStringLiteral(".LOG");
    if (prefix == ppFixed)
        return file;
    return ctl::PathPrefixDirectory(prefix, true) + ctl::ExtractFileName(file);
}

TCTLApplication* TCTLApplication::Instance()
{
    return gApplication;
}

QString TCTLApplication::InstanceFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString TCTLApplication::LockFilePath() const
{
    return InstanceFolder() + QLatin1Char('/') + instanceName_ + QStringLiteral(".lock");
}

QString TCTLApplication::ServerPath() const
{
    return InstanceFolder() + QLatin1Char('/') + instanceName_ + QStringLiteral(".sock");
}

void TCTLApplication::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a dead copy.
    QLocalServer::removeServer(ServerPath());
    if (!server_->listen(ServerPath())) {
        qCWarning(lcCtlApp) << "activation socket not available:" << server_->errorString();
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // Several clients may be waiting behind one signal, so all of them are taken. Each socket
        // deletes itself once it disconnects.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A request waits until a whole line has arrived, but more than kMaxRequest bytes
                // without a newline ends the connection.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > kMaxRequest)
                        socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(kMaxRequest);
                // The client gets no reply and is released before the request is handled; any line
                // other than kActivate is ignored.
                socket->disconnectFromServer();
                if (line == kActivate) {
                    RestoreMainWindow();
                    emit activationRequested();
                }
            });
        }
    });
}

QString TCTLApplication::ApplicationTitle()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
}

QString TCTLApplication::DefaultRegistryPath() const
{
    return DefaultRegistryPathFor(company_, ApplicationTitle(), executablePath_, version_);
}

QString TCTLApplication::DefaultRegistryPathFor(const QString& company, const QString& title,
                                                const QString& executablePath, const QString& version)
{
    QString path = QStringLiteral("Software\\");
    if (!ctl::IsBlank(company))
        path += ctl::AddTrailingBackslash(company);
    path += ctl::AddTrailingBackslash(ctl::IsBlank(title) ? executablePath : title);
    if (!ctl::IsBlank(version))
        path += ctl::AddTrailingBackslash(version);
    return path;
}

void TCTLApplication::SetThemeSupport(bool v)
{
    // Turning themes on is refused when ThemesSupported() is false; turning them off always goes
    // through.
    if (v == useThemes_ || (v && !ThemesSupported()))
        return;
    useThemes_ = v;
    // Without a visual-style library there are no windows to tell.
}

void TCTLApplication::RestoreMainWindow()
{
    // Only a widget application has windows; a core application leaves nothing to raise.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* main = nullptr;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w->isVisible() && qobject_cast<QMainWindow*>(w)) {
            main = w;
            break;
        }
    if (!main)
        for (QWidget* w : tops)
            if (w->isVisible() && w->isWindow()) {
                main = w;
                break;
            }
    if (!main)
        return;
    if (main->isMinimized()) {
        // Clearing the minimized bit and adding the active bit brings the window back before show.
        main->setWindowState((main->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        main->show();
    } else {
        main->raise();
        main->activateWindow();
    }
}

bool ActivatePreviousInstance()
{
    const TCTLApplication* app = TCTLApplication::Instance();
    // Only a copy that lost the lock has a holder to wake.
    if (!app || !app->PreviousInstance())
        return false;
    QLocalSocket socket;
    socket.connectToServer(app->ServerPath());
    if (!socket.waitForConnected(kSendTimeoutMs)) {
        qCWarning(lcCtlApp) << "running copy not reachable:" << socket.errorString();
        return false;
    }
    socket.write(kActivate);
    // The result says whether the request was written within the timeout, not whether the holder
    // acted on it.
    const bool sent = socket.waitForBytesWritten(kSendTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kSendTimeoutMs);
    return sent;
}
