#include "update/win32/hand_back_runner.hpp"

#include <windows.h>

#include "update/release_profile.hpp"
#include "update/utf16.hpp"
#include "update/win32/handle.hpp"
#include "update/win32/run_lock.hpp"
#include "update/win32/system_message.hpp"
#include "update/win32/user_level.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

// 0 when the script is written, else Windows' error.
DWORD WriteScript(const std::string& path, const std::string& text)
{
    const std::wstring widePath = FileApiPath(path);
    // A read-only, hidden or system file left from an earlier run is replaced
    // too: CREATE_ALWAYS refuses those attributes.
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        SetFileAttributesW(widePath.c_str(), FILE_ATTRIBUTE_NORMAL);
    const UniqueHandle file =
        OwnHandle(CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return GetLastError();
    return written == text.size() ? 0 : ERROR_HANDLE_DISK_FULL;
}

// Read-only, hidden and system (copied from a CD or an archive, or hidden by
// whoever downloaded it) would each stop a plain delete.
void ClearAttributes(const std::string& path)
{
    constexpr DWORD InTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const std::wstring widePath = FileApiPath(path);
    const DWORD attributes = GetFileAttributesW(widePath.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & InTheWay)) {
        const DWORD kept = attributes & ~InTheWay;
        SetFileAttributesW(widePath.c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
    }
}

// Starts `application` with `commandLine`, with `token` when there is one,
// without waiting: 0 once it runs, else Windows' error (the file gone, a
// policy or a scanner refusing it).
DWORD StartProcess(const std::wstring& application, std::wstring commandLine, DWORD flags, WORD show,
                   const wchar_t* folder, HANDLE token, wchar_t* environment = nullptr)
{
    if (environment) flags |= CREATE_UNICODE_ENVIRONMENT;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION process{};
    const BOOL started =
        token ? CreateProcessAsUserW(token, application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                                     environment, folder, &startup, &process)
              : CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, environment,
                               folder, &startup, &process);
    if (!started) return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

// The system's own interpreter (never one found on a search path), without a
// window, with AutoRun commands (/d) and delayed expansion (/v:off) off, so
// that the script reads as written.
DWORD StartScript(const std::string& folder, const std::string& argument, HANDLE token)
{
    const std::wstring interpreter = SystemFolder().append(L"\\cmd.exe");
    std::wstring commandLine;
    // Command extensions on (/e:on) whatever the user's settings: the script counts its tries.
    commandLine.append(L"\"").append(interpreter).append(L"\" /d /e:on /v:off /c ").append(ToUtf16<wchar_t>(argument));
    // The interpreter's current folder must fit the classic limit.
    const std::wstring workFolder = folder.empty() ? std::wstring() : ClassicPath(folder);
    // An environment of the system's own: the script expands %SystemRoot%,
    // which a user's environment settings could otherwise point elsewhere.
    std::wstring environment = L"SystemRoot=";
    environment.append(FetchPath([](const wchar_t*, wchar_t* buffer, DWORD size) {
        return static_cast<DWORD>(GetSystemWindowsDirectoryW(buffer, size));
    }));
    environment.append(2, L'\0');
    return StartProcess(interpreter, commandLine, CREATE_NO_WINDOW, SW_HIDE,
                        workFolder.empty() ? nullptr : workFolder.c_str(), token, environment.data());
}

// Quoted, so that "C:\Program Files\Tervalon\Tervalon.exe" can never start
// "C:\Program.exe".
DWORD Start(const std::string& path, WORD show, HANDLE token)
{
    const std::wstring program = ClassicPath(path);
    std::wstring commandLine;
    commandLine.append(L"\"").append(program).append(L"\"");
    return StartProcess(program, std::move(commandLine), 0, show, nullptr, token);
}

DWORD RemoveFile(const std::string& path)
{
    return DeleteFileW(FileApiPath(path).c_str()) ? 0 : GetLastError();
}

// The token a start or a write at `level` runs with: none for this process's
// own level; this process's token without administrator rights for the
// user's level. Nothing is done at a level whose token cannot be had.
struct LevelTokens {
    UniqueHandle userLevel;
    bool triedUserLevel = false;

    // False: the action is left out.
    bool For(StartLevel level, HANDLE& token)
    {
        token = nullptr;
        if (level == StartLevel::AsThisProcess) return true;
        if (!triedUserLevel) {
            userLevel = UserLevelToken();
            triedUserLevel = true;
        }
        token = userLevel.get();
        return token != nullptr;
    }
};

// Each action on this system, at the level the plan gives it; the process
// ends inside ExitProcess.
class SystemActions final : public HandBackActions {
public:
    SystemActions(const HandBackPlan& plan, Trail* trail) : plan_(plan), trail_(trail) {}

    std::uint32_t Do(const HandBackAction& action) override
    {
        using Kind = HandBackAction::Kind;
        if (action.kind == Kind::ExitProcess) {
            LetGoOfTheRunLock();
            ExitProcess(0);
        }
        const StartLevel level = action.kind == Kind::StartNormal ? plan_.tervalonLevel : plan_.scriptLevel;
        HANDLE token = nullptr;
        // Without a token of the user's level nothing of the script is done
        // (the updater stays), and Tervalon is not started.
        if (!tokens_.For(level, token)) return LeftOut(action, "no token of the user's level: ");
        switch (action.kind) {
        case Kind::ClearAttributes:
        case Kind::WriteScript:
        case Kind::RemoveFile: {
            const ActingAs user(token);
            if (token && !user.acting()) return LeftOut(action, "not acting as the user: ");
            if (action.kind == Kind::ClearAttributes) {
                ClearAttributes(action.path);
                return 0;
            }
            // Only a script of this run's own is ever taken back.
            if (action.kind == Kind::RemoveFile) return scriptWritten_ ? RemoveFile(action.path) : 0;
            const DWORD error = WriteScript(action.path, action.text);
            if (error == ERROR_SHARING_VIOLATION) {
                // Open in the interpreter: another run of this very updater (a
                // second user's, on a terminal server) handed back first, and its
                // script removes the updater once this process has ended too.
                return LeftOut(action, "the script is open in the interpreter, another run's: ");
            }
            scriptWritten_ = error == 0;
            return error;
        }
        case Kind::StartScript:
            // A script left from an earlier run is never started.
            if (!scriptWritten_) return LeftOut(action, "no script was written: ");
            return StartScript(action.path, action.text, token);
        case Kind::StartNormal: return Start(action.path, SW_SHOWNORMAL, token);
        case Kind::ExitProcess: break;
        }
        return 0;
    }

private:
    // Left out on purpose: not a failure, said in the log.
    std::uint32_t LeftOut(const HandBackAction& action, std::string_view why)
    {
        if (trail_) trail_->Note("hand-back left out", why, action.path);
        return 0;
    }

    const HandBackPlan& plan_;
    Trail* trail_;
    LevelTokens tokens_;
    bool scriptWritten_ = false;
};

std::string FailureText(const HandBackAction& action, DWORD error)
{
    if (action.kind == HandBackAction::Kind::StartNormal)
        return texts::CannotStartProgram(profile::ProgramTitle, SystemMessage(error));
    return texts::CannotWriteScript(action.path, SystemMessage(error));
}

}  // namespace

std::optional<std::string> OemExactly(std::string_view text)
{
    if (text.empty()) return std::string();
    const std::wstring unicode = ToUtf16<wchar_t>(text);
    const int wide = static_cast<int>(unicode.size());
    BOOL lossy = FALSE;
    const int size =
        WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, unicode.data(), wide, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) return std::nullopt;
    std::string oem(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, unicode.data(), wide, oem.data(), size, nullptr, &lossy);
    // Without best-fit mappings every character that has no exact form is reported as lossy.
    if (lossy) return std::nullopt;
    return oem;
}

std::optional<std::string> SystemPathForms::InOem(std::string_view path) { return OemExactly(path); }

std::optional<std::string> SystemPathForms::ShortForm(std::string_view path)
{
    // A folder is asked for without its trailing "\" and given it back.
    std::string_view asked = path;
    const bool trailing = asked.size() > 1 && asked.back() == '\\' && asked[asked.size() - 2] != ':';
    if (trailing) asked.remove_suffix(1);
    const std::wstring shortPath = ShortFormOf(asked);
    if (shortPath.empty()) return std::nullopt;
    std::string result = ToUtf8(shortPath);
    if (trailing) result += '\\';
    return result;
}

std::optional<HandBackFailure> RunHandBack(const HandBackPlan& plan, Trail* trail)
{
    SystemActions actions(plan, trail);
    const std::optional<FailedAction> failed = CarryOut(plan, actions, trail);
    if (!failed) return std::nullopt;
    return HandBackFailure{failed->action.kind, failed->action.path, failed->error,
                           FailureText(failed->action, failed->error)};
}

}  // namespace tervalon::update::win32
