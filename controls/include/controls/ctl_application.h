#pragma once

#include "controls/ctl_utils.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class TCTLIniCtrl;
class TCTLTimerPool;

// The control library's one application-wide object. Created once, after the
// Qt application object and before any window; reachable through Instance().
//
// Creating it runs the previous-instance test: a lock file named after the
// upper-cased file name of the executable, in the per-user runtime folder.
// When another copy holds the lock, PreviousInstance() is true. The copy that
// holds the lock listens on a local socket of the same name; a later copy
// sends it "activate" (ActivatePreviousInstance) and the running copy brings
// its main window to the front.
class TCTLApplication : public QObject
{
    Q_OBJECT

public:
    // executablePath: the program's full path (default: the running program).
    explicit TCTLApplication(const QString& executablePath = {});
    ~TCTLApplication() override;

    TCTLApplication(const TCTLApplication&) = delete;
    TCTLApplication& operator=(const TCTLApplication&) = delete;

    [[nodiscard]] static TCTLApplication* Instance();

    // Another copy of this program (same executable file name, any letter
    // case) runs for this user.
    [[nodiscard]] bool PreviousInstance() const { return previousInstance_; }
    // Upper-cased file name of the executable; names the lock and the socket.
    [[nodiscard]] const QString& InstanceName() const { return instanceName_; }
    [[nodiscard]] static QString InstanceFolder();
    [[nodiscard]] QString LockFilePath() const;
    [[nodiscard]] QString ServerPath() const;

    // Options set; bit 0 is the low-colour rule of the drawing code.
    [[nodiscard]] quint8 Options() const { return options_; }
    void SetOptions(quint8 v) { options_ = v; }

    // The application object's own settings store (defaults; nothing reads it).
    [[nodiscard]] TCTLIniCtrl* IniCtrl() const { return iniCtrl_; }

    [[nodiscard]] const QString& Company() const { return company_; }
    void SetCompany(const QString& v) { company_ = v; }
    [[nodiscard]] const QString& Version() const { return version_; }
    void SetVersion(const QString& v) { version_ = v; }
    // The application's title (the Qt application name).
    [[nodiscard]] static QString ApplicationTitle();
    // "Software\" + company\ + (title or executable path)\ + version\; blank
    // company and version are left out.
    [[nodiscard]] QString DefaultRegistryPath() const;
    [[nodiscard]] static QString DefaultRegistryPathFor(const QString& company, const QString& title,
                                                        const QString& executablePath,
                                                        const QString& version);

    // Fields kept for the library's controls; nothing in this program reads
    // them.
    [[nodiscard]] const QString& Mask() const { return mask_; }
    [[nodiscard]] quint8 EditMode() const { return editMode_; }
    [[nodiscard]] quint8 EffectDelay() const { return effectDelay_; }
    [[nodiscard]] quint32 LastColor() const { return lastColor_; }
    [[nodiscard]] qint32 LogMaxSize() const { return logMaxSize_; }
    [[nodiscard]] qint64 PerformanceFrequency() const { return performanceFrequency_; }
    [[nodiscard]] qint64 StartTime() const { return startTime_; }
    // The pool of logical timers (minimum interval 50 ms; never armed here).
    [[nodiscard]] TCTLTimerPool* TimerPool() const { return timerPool_; }

    // Log file: the executable's name with ".LOG", in the directory of
    // LogPrefix (ppProgram: the executable's own).
    [[nodiscard]] TCTLPathPrefix LogPrefix() const { return logPrefix_; }
    [[nodiscard]] const QString& LogFileName() const { return logFileName_; }
    // name empty: the executable's path with ".LOG"; without extension:
    // ".LOG" added; then, unless prefix is ppFixed, the file-name part in the
    // prefix's directory.
    [[nodiscard]] static QString LogFileNameFor(const QString& name, TCTLPathPrefix prefix,
                                                const QString& executablePath);

    // Visual styles: there is no visual-style library here, so themes are
    // never supported and the "themes off" paths are the live ones.
    [[nodiscard]] bool ThemesSupported() const { return false; }
    [[nodiscard]] bool ThemesInUse() const { return useThemes_ && ThemesSupported(); }
    [[nodiscard]] bool UseThemes() const { return useThemes_; }
    void InitThemeSupport() { useThemes_ = ThemesSupported(); }
    void SetThemeSupport(bool v);
    [[nodiscard]] bool LibraryOnly() const { return libraryOnly_; }
    void SetLibraryOnly(bool v) { libraryOnly_ = v; }

    // The running copy's answer to "activate": its main window (the first
    // visible QMainWindow, else the first visible top-level widget) is
    // restored when minimised, else raised and activated.
    static void RestoreMainWindow();

signals:
    // A later copy of the program asked this one to come to the front.
    void activationRequested();

private:
    void listen();
    void readRequest();

    QString executablePath_;
    QString instanceName_;
    QString company_;
    QString version_;
    quint8 options_ = 0x36;
    bool useThemes_ = true;
    bool libraryOnly_ = false;
    bool previousInstance_ = false;
    TCTLIniCtrl* iniCtrl_ = nullptr;     // owned (child)
    TCTLTimerPool* timerPool_ = nullptr; // owned (child)
    QString mask_ = QStringLiteral("#tdl");
    quint8 editMode_ = 1;
    quint8 effectDelay_ = 3;
    quint32 lastColor_ = 0x1FFFFFFF;
    TCTLPathPrefix logPrefix_ = ppProgram;
    QString logFileName_;
    qint32 logMaxSize_ = -1;
    qint64 performanceFrequency_ = 1'000'000'000; // the monotonic clock counts nanoseconds
    qint64 startTime_ = 0;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr; // owned (child)
};

// Asks the running copy to come to the front (only when the previous-instance
// flag is set). True when the request was delivered.
bool ActivatePreviousInstance();
