#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <variant>

namespace platform
{

// Every question the console puts to the user goes through a Prompter, so that
// tests answer it and offscreen runs never block on a dialog.
class Prompter
{
public:
    enum class Icon { Information, Warning, Error };

    virtual ~Prompter() = default;
    virtual void message(const QString& title, const QString& text, Icon icon = Icon::Information) = 0;
    // Yes/no question; true for yes.
    [[nodiscard]] virtual bool question(const QString& title, const QString& text) = 0;
    // Warning with the buttons "OK" and "Annuler"; true for OK.
    [[nodiscard]] virtual bool confirm(const QString& title, const QString& text) = 0;
    // Input box; no value when cancelled.
    [[nodiscard]] virtual std::optional<QString> input(const QString& title, const QString& label,
                                                       const QString& initial) = 0;
    // File choosers; no value when cancelled. filter is in Qt's "Text (*.txt)" form.
    [[nodiscard]] virtual std::optional<QString> openFile(const QString& title, const QString& dir,
                                                          const QString& filter) = 0;
    [[nodiscard]] virtual std::optional<QString> saveFile(const QString& title, const QString& path,
                                                          const QString& filter) = 0;
};

// A Prompter with answers given in advance; records what was asked. An
// unexpected question gets the "cancel" answer (no, no value).
class ScriptedPrompter final : public Prompter
{
public:
    struct Asked {
        QString kind; // "message", "question", "confirm", "input", "openFile", "saveFile"
        QString title;
        QString text;
    };
    using Answer = std::variant<bool, std::optional<QString>>;

    void answerYes() { answers_.emplace_back(true); }
    void answerNo() { answers_.emplace_back(false); }
    // For confirm: OK is yes, "Annuler" is no (or answerCancel).
    void answerOk() { answers_.emplace_back(true); }
    void answerText(const QString& v) { answers_.emplace_back(std::optional<QString>(v)); }
    void answerCancel() { answers_.emplace_back(std::optional<QString>()); }

    [[nodiscard]] const std::deque<Asked>& asked() const { return asked_; }
    [[nodiscard]] int count(const QString& kind) const
    {
        int n = 0;
        for (const auto& a : asked_)
            n += a.kind == kind;
        return n;
    }
    void clear()
    {
        asked_.clear();
        answers_.clear();
    }

    void message(const QString& title, const QString& text, Icon) override
    {
        asked_.push_back({QStringLiteral("message"), title, text});
    }
    bool question(const QString& title, const QString& text) override
    {
        return nextChoice(QStringLiteral("question"), title, text);
    }
    bool confirm(const QString& title, const QString& text) override
    {
        return nextChoice(QStringLiteral("confirm"), title, text);
    }
    std::optional<QString> input(const QString& title, const QString& label, const QString&) override
    {
        return nextText(QStringLiteral("input"), title, label);
    }
    std::optional<QString> openFile(const QString& title, const QString& dir, const QString&) override
    {
        return nextText(QStringLiteral("openFile"), title, dir);
    }
    std::optional<QString> saveFile(const QString& title, const QString& path, const QString&) override
    {
        return nextText(QStringLiteral("saveFile"), title, path);
    }

private:
    bool nextChoice(const QString& kind, const QString& title, const QString& text)
    {
        asked_.push_back({kind, title, text});
        if (answers_.empty())
            return false;
        Answer a = answers_.front();
        answers_.pop_front();
        return std::holds_alternative<bool>(a) && std::get<bool>(a);
    }
    std::optional<QString> nextText(const QString& kind, const QString& title, const QString& text)
    {
        asked_.push_back({kind, title, text});
        if (answers_.empty())
            return std::nullopt;
        Answer a = answers_.front();
        answers_.pop_front();
        if (auto* t = std::get_if<std::optional<QString>>(&a))
            return *t;
        return std::nullopt;
    }

    std::deque<Asked> asked_;
    std::deque<Answer> answers_;
};

} // namespace platform
