#pragma once
// The skin manager: one object of the program that decides which top-level
// windows and popup menus get skinned and when. An application-wide event
// filter stands for the window hook: it watches window activations, popup
// menus and Alt pressed alone (a skinned menu bar's first item opens), never
// swallows an event, and skins nothing while inactive.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace skin
{

class TSkinSet;

// A skinner attached to one window or popup menu.
class TSkinner
{
public:
    virtual ~TSkinner() = default;
    // Gives the window back its own look.
    virtual void Restore() = 0;
    // Drops the caption buttons, reads the frame metrics again and repaints.
    virtual void ApplySkinChange() = 0;
    // The window went away and the skinner may be freed.
    [[nodiscard]] virtual bool IsDead() const { return false; }
    // Frees the caption-button objects before the skin they point into is rebuilt.
    virtual void ReleaseCaptionButtons() {}
    // The skin data went: nothing is drawn from it any more.
    virtual void DataGone() {}

    // Frees the skinner, or, while one of its calls is on the stack (a
    // handler pumping events inside it), as soon as the outermost one returns.
    static void Free(std::unique_ptr<TSkinner> skinner);

    // Held by every entry into the skinner that may run events.
    class Call
    {
    public:
        explicit Call(TSkinner* skinner) : skinner_(skinner) { ++skinner_->calls_; }
        ~Call()
        {
            if (--skinner_->calls_ == 0 && skinner_->released_)
                delete skinner_;
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        TSkinner* skinner_;
    };
    [[nodiscard]] bool released() const { return released_; }

private:
    int calls_ = 0;
    bool released_ = false;
};

enum TSkinManagerState : int { smIdle = 0, smRunning = 1, smClosing = 4 };

enum TSkinCommand : unsigned { scSkinAll = 1, scUnskinAll = 2, scSkinChanged = 3 };

class TSkinManager : public QObject
{
    Q_OBJECT
public:
    using FormSkinnerFactory = std::function<std::unique_ptr<TSkinner>(QWidget* window, TSkinSet* skinData)>;

    TSkinManager();
    ~TSkinManager() override;

    // Starts watching the application's windows.
    void InstallHook();
    [[nodiscard]] bool hookInstalled() const { return hooked_; }

    void AddSkinSet(TSkinSet* skinData);
    void RemoveSkinSet(TSkinSet* skinData);
    [[nodiscard]] const QList<TSkinSet*>& skinSets() const { return skinSets_; }
    [[nodiscard]] TSkinSet* mainSkinData() const { return mainSkinData_; }

    // Queues one command; while idle, commands 1 and 2 only switch the
    // active flag so the first activated window finds it set.
    void PostCommand(unsigned command, int intervalMs);
    // Carries out the queued command (the timer's event).
    void RunCommand();
    // The caption-button objects of every window skinned with the pending
    // skin data are freed (the skin they point into is being rebuilt).
    void ReleaseCaptionButtons();
    void setPendingSkinData(TSkinSet* skinData) { pendingSkinData_ = skinData; }
    [[nodiscard]] TSkinSet* pendingSkinData() const { return pendingSkinData_; }
    [[nodiscard]] unsigned pendingCommand() const { return pendingCommand_; }
    [[nodiscard]] bool commandQueued() const { return timer_.isActive(); }

    // Attaches a form skinner when the rules allow; True when attached.
    bool SkinWindow(QWidget* window);
    // SkinWindow of a visible top-level form.
    bool SkinForm(QWidget* form);
    [[nodiscard]] TSkinner* FindSkinForm(const QWidget* window) const;
    void PurgeForms();
    void UnskinAll();
    [[nodiscard]] TSkinSet* FindSkinSet(const QWidget* window) const;
    [[nodiscard]] bool CanSkinWindow(QWidget* window, const QString& className) const;
    [[nodiscard]] static bool IsPlainChild(const QWidget* window);
    [[nodiscard]] static QString SkinClassName(const QObject* window);

    // Popup menus (the popup kind says which gate applies).
    bool SkinPopupMenu(QWidget* menu);
    bool UnskinPopupMenu(QWidget* menu);
    [[nodiscard]] bool IsPopupListed(const QWidget* menu) const;

    // The form and popup skinners (TSkinnedForm and TSkinnedPopMenu unless
    // replaced); without one nothing is ever attached.
    void setFormSkinnerFactory(FormSkinnerFactory f) { formFactory_ = std::move(f); }
    void setPopupSkinnerFactory(FormSkinnerFactory f) { popupFactory_ = std::move(f); }

    [[nodiscard]] int state() const { return state_; }
    void setState(int state) { state_ = state; }
    [[nodiscard]] bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    [[nodiscard]] bool skinningAll() const { return skinningAll_; }
    [[nodiscard]] int popupKind() const { return popupKind_; }
    void setPopupKind(int kind) { popupKind_ = kind; }
    // An MDI child is shown maximized: the skinned children drop their
    // frames (they get them back when it is restored).
    void SetMDIMaximized(bool maximized);
    [[nodiscard]] bool mdiMaximized() const { return mdiMaximized_; }
    // The MDI area and its frame window, told by the frame's skinner.
    void setMdiClient(QWidget* client, QWidget* frame)
    {
        mdiClient_ = client;
        mdiFrame_ = frame;
    }
    [[nodiscard]] QWidget* mdiClient() const { return mdiClient_; }
    [[nodiscard]] QWidget* mdiFrame() const { return mdiFrame_; }
    [[nodiscard]] int formCount() const { return static_cast<int>(forms_.size()); }
    [[nodiscard]] int popupCount() const { return static_cast<int>(popups_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Attached {
        QPointer<QWidget> window;
        TSkinSet* skinData = nullptr;
        std::unique_ptr<TSkinner> skinner;
    };
    void restoreAndFree(std::vector<Attached>::iterator it);
    // Restores the windows whose skin data went.
    void unskinOrphans();

    QTimer timer_;
    std::vector<Attached> forms_;
    std::vector<Attached> popups_;
    QList<TSkinSet*> skinSets_;
    TSkinSet* mainSkinData_ = nullptr;
    TSkinSet* pendingSkinData_ = nullptr;
    unsigned pendingCommand_ = 0;
    bool active_ = false;
    bool skinningAll_ = false;
    bool menuOpen_ = false;
    bool mdiMaximized_ = false;
    QPointer<QWidget> mdiClient_;
    QPointer<QWidget> mdiFrame_;
    bool orphansQueued_ = false;
    QPointer<QWidget> altPressed_; // Alt went down alone in this window
    bool hooked_ = false;
    int state_ = smIdle;
    int popupKind_ = 0;
    FormSkinnerFactory formFactory_;
    FormSkinnerFactory popupFactory_;
};

// The program's manager: created by the first main skin data's Loaded.
[[nodiscard]] TSkinManager* SkinManager();
TSkinManager* CreateSkinManager();
// Frees the manager, which stops watching the windows.
void FreeSkinManager();

} // namespace skin
