/*
 * Lets a separately built window module drive the engine through a table of C functions. The
 * constructor opens the package and fills package_ with plain pointers and the static functions
 * below. It passes this as the context, which each function turns back into the host. Strings
 * handed out point into the host's members, and an entry name is replaced by the next EntryName
 * call. Extract connects the window's event table to the engine's handlers and then runs the
 * extraction.
 */
#include "WindowHost.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace quiba::stub {

namespace {

TWindowHost& HostOf(void* context)
{
    return *static_cast<TWindowHost*>(context);
}

void CopyMessage(const char* text, char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return;
    // The text is cut to capacity - 1 bytes and then terminated, so capacity 4 turns "Bad CRC"
    // into "Bad".
    const size_t length = std::min(std::strlen(text), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

TWindowHost::TWindowHost(const std::string& packagePath) : packagePath_(packagePath)
{
    settingsBlock_ = engine_.OpenPackage(packagePath_);
    package_.ApiVersion = QUIBA_STUB_WINDOW_API_VERSION;
    package_.Context = this;
    package_.PackagePath = packagePath_.c_str();
    // Both pointers point into packagePath_ and settingsBlock_, so those strings must stay
    // unchanged while the window uses the table.
    package_.SettingsBlock = settingsBlock_.c_str();
    package_.EntryCount = &TWindowHost::EntryCount;
    package_.EntryName = &TWindowHost::EntryName;
    package_.MethodSupported = &TWindowHost::MethodSupported;
    package_.Extract = &TWindowHost::Extract;
    package_.DestDir = &TWindowHost::DestDir;
}

int TWindowHost::EntryCount(void* context)
{
    return HostOf(context).engine_.EntryCount();
}

const char* TWindowHost::EntryName(void* context, int index)
{
    TWindowHost& host = HostOf(context);
    try {
        host.nameText_ = host.engine_.EntryName(index);
    } catch (const std::exception&) {
        host.nameText_.clear();  // an index out of range names nothing
    }
    return host.nameText_.c_str();
}

int TWindowHost::MethodSupported(void* context, int index)
{
    try {
        // Exceptions do not cross the C function boundary: an unreadable index reads as
        // unsupported.
        return HostOf(context).engine_.MethodSupported(index) ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

const char* TWindowHost::DestDir(void* context)
{
    return HostOf(context).engine_.DestDir().c_str();
}

void TWindowHost::ConnectEvents(const QuibaStubRunEvents& events)
{
    // The events are copied into the handlers: the window's table may go before the engine.
    engine_.UserInterface.ProcessMessages = [events] { events.ProcessMessages(events.Context); };
    engine_.UserInterface.MessageBox = [events](const std::string& caption, const std::string& text, TMessageButtons,
                                                TMessageIcon) {
        events.Message(events.Context, caption.c_str(), text.c_str());
        // The window only shows the message, so every message box is answered Ok, whatever its
        // buttons.
        return TMessageResult::Ok;
    };
    engine_.OnTotalPercentDone = [events](TVOZEvOvo&, int percent) { events.TotalPercentDone(events.Context, percent); };
    engine_.OnStartUnZip = [events](TVOZEvOvo&, int index, std::string& fileName, bool& skip) {
        // A nonzero answer from the window skips the entry.
        skip = events.StartUnZip(events.Context, index, fileName.c_str()) != 0;
    };
    engine_.OnPromptForOverwrite = [events](TVOZEvOvo&, bool& overwrite, int index, std::string&) {
        overwrite = events.PromptForOverwrite(events.Context, index) != 0;
    };
    engine_.OnBadPassword = [events](TVOZEvOvo&, int index, std::string& newPassword) {
        // A null answer leaves the engine's password unchanged.
        if (const char* given = events.BadPassword(events.Context, index))
            newPassword = given;
    };
    engine_.OnSkippingFile = [events](TVOZEvOvo&, TSkipReason reason, const std::string&, int index, bool&) {
        events.SkippingFile(events.Context,
                            reason == skipBadPassword ? QUIBA_STUB_SKIP_BAD_PASSWORD : QUIBA_STUB_SKIP_OTHER, index);
    };
    engine_.OnUnZipComplete = [events](TVOZEvOvo&, int) { events.UnZipComplete(events.Context); };
}

int TWindowHost::Extract(void* context, const QuibaStubRunOptions* options, const QuibaStubRunEvents* events,
                         char* error, int capacity)
{
    TWindowHost& host = HostOf(context);
    try {
        // Handlers are connected again on each call, replacing those set by an earlier call.
        host.ConnectEvents(*events);
        host.engine_.OverwriteMode = static_cast<TUZOverwriteMode>(options->OverwriteMode);
        host.engine_.DoAll = true;
        host.engine_.ReplaceReadOnly = options->ReplaceReadOnly != 0;
        host.engine_.SetDestDir(options->DestDir);
        // Returns the number of extracted entries. The -1 below, with the message copied into
        // error, marks a failure.
        return host.engine_.ExtractPackage();
    } catch (const std::exception& failure) {
        CopyMessage(failure.what(), error, capacity);
    } catch (...) {
        CopyMessage("Extraction failed", error, capacity);
    }
    return -1;
}

}  // namespace quiba::stub
