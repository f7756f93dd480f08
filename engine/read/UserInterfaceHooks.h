#pragma once
// The few places where the engine would show something to the user: a file dialog,
// a folder picker, a message box, the busy cursor, and letting the window system
// process pending messages during long loops.
//
// The engine shows no windows itself. The program installs these hooks on the
// component; the engine calls them through the helpers below. A hook that is not
// installed behaves as if the user cancelled (or, for the cursor and message
// processing, does nothing), so the engine never blocks waiting for an answer that
// cannot come.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quiba {

enum class TMessageButtons { Ok, OkCancel, YesNo };
enum class TMessageResult { Ok, Cancel, Yes, No };
enum class TMessageIcon { None, Information, Warning, Error, Question };
enum class TCursorKind { Normal, HourGlass };

struct TOpenFileRequest {
    std::string Title;
    // "Description|pattern|Description|pattern..." as the engine writes it.
    std::string Filter;
    // Native path of the folder the dialog starts in.
    std::string InitialDir;
};

// The answer of a user who declines: OK where that is the only button, else Cancel or No.
inline TMessageResult RefusingAnswer(TMessageButtons buttons)
{
    switch (buttons) {
    case TMessageButtons::Ok:
        return TMessageResult::Ok;
    case TMessageButtons::OkCancel:
        return TMessageResult::Cancel;
    case TMessageButtons::YesNo:
        break;
    }
    return TMessageResult::No;
}

struct TUserInterfaceHooks {
    // Returns the chosen native path, or nullopt when the user cancelled.
    std::function<std::optional<std::string>(const TOpenFileRequest& request)> OpenFile;
    // A folder picker that may create a new folder (after confirming); nullopt on cancel.
    std::function<std::optional<std::string>(const std::string& startDir)> SelectDirectory;
    std::function<TMessageResult(const std::string& caption, const std::string& text, TMessageButtons buttons,
                                 TMessageIcon icon)>
        MessageBox;
    // Cursors nest: every push is matched by one pop (see TCursorGuard).
    std::function<void(TCursorKind kind)> PushCursor;
    std::function<void()> PopCursor;
    std::function<void()> ProcessMessages;

    std::optional<std::string> AskOpenFile(const TOpenFileRequest& request) const
    {
        return OpenFile ? OpenFile(request) : std::nullopt;
    }

    std::optional<std::string> AskDirectory(const std::string& startDir) const
    {
        return SelectDirectory ? SelectDirectory(startDir) : std::nullopt;
    }

    // Without a hook the answer is the refusing one: Cancel, or No for Yes/No.
    TMessageResult ShowMessage(const std::string& caption, const std::string& text, TMessageButtons buttons,
                               TMessageIcon icon = TMessageIcon::None) const
    {
        return MessageBox ? MessageBox(caption, text, buttons, icon) : RefusingAnswer(buttons);
    }

    void Process() const
    {
        if (ProcessMessages)
            ProcessMessages();
    }
};

// Spaces the turns a long loop gives the user interface: Due() says yes the first time
// and then at most once an interval.
class TTurnPacer {
public:
    static constexpr std::chrono::milliseconds kInterval{20};

    bool Due()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < kInterval)
            return false;
        last_ = now;
        return true;
    }

private:
    std::chrono::steady_clock::time_point last_{};
};

// Shows a cursor for its lifetime and restores the previous one on every path out.
// Restore() ends it early (for example before a question is shown); Again() shows it
// once more.
class TCursorGuard {
public:
    TCursorGuard(const TUserInterfaceHooks& hooks, TCursorKind kind) : hooks_(hooks), kind_(kind) { Again(); }
    ~TCursorGuard() { Restore(); }
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;

    void Restore()
    {
        if (!active_)
            return;
        active_ = false;
        if (hooks_.PopCursor)
            hooks_.PopCursor();
    }

    void Again()
    {
        if (active_)
            return;
        active_ = true;
        if (hooks_.PushCursor)
            hooks_.PushCursor(kind_);
    }

private:
    const TUserInterfaceHooks& hooks_;
    TCursorKind kind_;
    bool active_ = false;
};

}  // namespace quiba
