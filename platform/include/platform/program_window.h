#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace platform
{

// Stands in for a top-level window of another program that can be found by
// its class and title and sent a quit message. The window is a local socket
// whose name is made from class and title; a message "quit" on it is the quit
// message. The maker's programs (or a test standing in for them) own one.
class ProgramWindow : public QObject
{
    Q_OBJECT
public:
    ProgramWindow(const QString& className, const QString& title, QObject* parent = nullptr);
    ~ProgramWindow() override;
    [[nodiscard]] bool isListening() const;

    // Socket name of the window with that class and title.
    [[nodiscard]] static QString socketName(const QString& className, const QString& title);
    // Finds the window and posts it the quit message; false when there is none.
    [[nodiscard]] static bool postQuit(const QString& className, const QString& title);

signals:
    void quitRequested();

private:
    std::unique_ptr<QLocalServer> server_;
};

} // namespace platform
