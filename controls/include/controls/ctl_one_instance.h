#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

namespace platform
{
class Prompter;
}

enum TCTLOneInstanceMode : quint8 { oiActivateOnly, oiDefaultMessage, oiCustom };

// Error of the single-instance guard. Kind 0: bad owner; kind 1: a second
// guard in one program; any other kind: an empty message.
class CTLEOneInstError : public std::runtime_error
{
public:
    CTLEOneInstError(const QString& className, int kind);
    [[nodiscard]] static QString messageFor(const QString& className, int kind);
};

// Single-instance guard. When the program starts while a copy already runs
// (TCTLApplication::PreviousInstance), Loaded() brings the running copy to
// the front, asks the application to quit and tells the caller to end the
// program before any window is built. At most one guard exists per program.
class TCTLOneInstance : public QObject
{
    Q_OBJECT

public:
    // Throws CTLEOneInstError (kind 1) when a guard already exists.
    explicit TCTLOneInstance(QObject* owner = nullptr);
    ~TCTLOneInstance() override;

    [[nodiscard]] const QString& About() const { return about_; }
    void SetAbout(const QString& v) { about_ = v; }
    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    [[nodiscard]] TCTLOneInstanceMode Mode() const { return mode_; }
    void SetMode(TCTLOneInstanceMode v) { mode_ = v; }
    void SetOnCustom(std::function<void(TCTLOneInstance* Sender)> handler) { onCustom_ = std::move(handler); }
    // Where oiDefaultMessage shows its message (default: a Qt message box).
    void SetPrompter(platform::Prompter* prompter) { prompter_ = prompter; }

    // Run once the owner is set up. True when another copy runs: the caller
    // ends the program at once (a quit is also posted to the event loop).
    [[nodiscard]] bool Loaded();

    // Brings the running copy to the front; see ActivatePreviousInstance.
    static bool activatePrevious();

    // Number of live guards.
    [[nodiscard]] static int LiveCount();
    // Text of the oiDefaultMessage box for a title.
    [[nodiscard]] static QString AlreadyStartedText(const QString& title);

private:
    QString about_;
    bool enabled_ = true;
    TCTLOneInstanceMode mode_ = oiActivateOnly;
    std::function<void(TCTLOneInstance*)> onCustom_;
    platform::Prompter* prompter_ = nullptr;
};
