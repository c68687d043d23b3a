#include "update/win32/hand_back_runner.hpp"

#include <windows.h>

#include "update/utf16.hpp"
#include "update/win32/handle.hpp"
#include "update/win32/user_level.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

std::string SystemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length ? ToUtf8(std::wstring_view(text, length)) : "eroare " + std::to_string(error);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

// The script is open in the interpreter: another run of this very updater (a
// second user's, on a terminal server) handed back first, and its script
// removes the updater once this process has ended too.
constexpr bool IsScriptRunning(DWORD error) { return error == ERROR_SHARING_VIOLATION; }

std::optional<HandBackFailure> WriteScript(const std::string& path, const std::string& text, bool& alreadyRunning)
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
    if (!file || !WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
        const DWORD error = GetLastError();
        if (!file && IsScriptRunning(error)) {
            alreadyRunning = true;
            return std::nullopt;
        }
        return HandBackFailure{"Nu pot scrie fisierul " + path + ": " + SystemReason(error)};
    }
    return std::nullopt;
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
// without waiting and without looking at the result.
void StartProcess(const std::wstring& application, std::wstring commandLine, DWORD flags, WORD show,
                  const wchar_t* folder, HANDLE token)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION process{};
    const BOOL started =
        token ? CreateProcessAsUserW(token, application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                                     nullptr, folder, &startup, &process)
              : CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr,
                               folder, &startup, &process);
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// The system's own interpreter (never one found on a search path), without a
// window, with AutoRun commands (/d) and delayed expansion (/v:off) off, so
// that the script reads as written.
void StartScript(const std::string& folder, const std::string& argument, HANDLE token)
{
    const std::wstring interpreter = SystemFolder().append(L"\\cmd.exe");
    std::wstring commandLine;
    commandLine.append(L"\"").append(interpreter).append(L"\" /d /v:off /c ").append(ToUtf16<wchar_t>(argument));
    // The interpreter's current folder must fit the classic limit.
    const std::wstring workFolder = folder.empty() ? std::wstring() : ClassicPath(folder);
    StartProcess(interpreter, commandLine, CREATE_NO_WINDOW, SW_HIDE,
                 workFolder.empty() ? nullptr : workFolder.c_str(), token);
}

// Quoted, so that "C:\Program Files\Tervalon\Tervalon.exe" can never start
// "C:\Program.exe".
void Start(const std::string& path, WORD show, HANDLE token)
{
    const std::wstring program = ClassicPath(path);
    std::wstring commandLine;
    commandLine.append(L"\"").append(program).append(L"\"");
    StartProcess(program, std::move(commandLine), 0, show, nullptr, token);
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

std::optional<HandBackFailure> RunHandBack(const HandBackPlan& plan)
{
    using Kind = HandBackAction::Kind;
    LevelTokens tokens;
    HANDLE token = nullptr;
    bool scriptWritten = false;         // a script left from an earlier run is never started
    bool scriptAlreadyRunning = false;  // then Tervalon is still started, and the process ends
    for (const HandBackAction& action : plan.actions) {
        const StartLevel level = action.kind == Kind::StartNormal ? plan.tervalonLevel : plan.scriptLevel;
        if (action.kind != Kind::ExitProcess && !tokens.For(level, token)) {
            // Without a token of the user's level nothing of the script is done
            // (the updater stays), and Tervalon is not started.
            continue;
        }
        switch (action.kind) {
        case Kind::ClearAttributes: {
            const ActingAs user(token);
            if (token && !user.acting()) break;
            ClearAttributes(action.path);
            break;
        }
        case Kind::WriteScript: {
            const ActingAs user(token);
            if (token && !user.acting()) break;
            if (auto failure = WriteScript(action.path, action.text, scriptAlreadyRunning)) return failure;
            scriptWritten = !scriptAlreadyRunning;
            break;
        }
        case Kind::StartScript:
            if (scriptWritten) StartScript(action.path, action.text, token);
            break;
        case Kind::StartNormal: Start(action.path, SW_SHOWNORMAL, token); break;
        case Kind::ExitProcess: ExitProcess(0);
        }
    }
    return std::nullopt;
}

}  // namespace tervalon::update::win32
