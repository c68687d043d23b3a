#include "update/win32/hand_back_runner.hpp"

#include <windows.h>

#include <vector>

#include "update/win32/handle.hpp"

namespace tervalon::update::win32 {

namespace {

std::string SystemReason(DWORD error)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length ? std::string(text, length) : "eroare " + std::to_string(error);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

std::optional<HandBackFailure> WriteScript(const std::string& path, const std::string& text)
{
    // A read-only, hidden or system file left from an earlier run is replaced
    // too: CREATE_ALWAYS refuses those attributes.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const UniqueHandle file =
        OwnHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written != text.size()) {
        const DWORD error = GetLastError();
        return HandBackFailure{"Nu pot scrie fisierul " + path + ": " + SystemReason(error)};
    }
    return std::nullopt;
}

void ClearReadOnly(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

std::string SystemFolder()
{
    std::string folder(MAX_PATH, '\0');
    const UINT length = GetSystemDirectoryA(folder.data(), MAX_PATH);
    folder.resize(length < MAX_PATH ? length : 0);
    return folder;
}

// The system's own interpreter (never one found on a search path), without a
// window, with AutoRun commands (/d) and delayed expansion (/v:off) off, so
// that the script reads as written. The result is not looked at.
void StartScript(const std::string& folder, const std::string& argument)
{
    const std::string interpreter = SystemFolder() + "\\cmd.exe";
    std::string commandLine = "\"" + interpreter + "\" /d /v:off /c " + argument;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_NO_WINDOW, nullptr, folder.empty() ? nullptr : folder.c_str(),
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// Quoted, so that "C:\Program Files\Tervalon\Tervalon.exe" can never start
// "C:\Program.exe". The result is not looked at.
void Start(const std::string& path, UINT show)
{
    const std::string commandLine = "\"" + path + "\"";
    WinExec(commandLine.c_str(), show);
}

}  // namespace

std::optional<std::string> AnsiToOemExactly(std::string_view ansi)
{
    if (ansi.empty()) return std::string();
    const int length = static_cast<int>(ansi.size());
    const int wide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::vector<wchar_t> unicode(static_cast<std::size_t>(wide));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, unicode.data(), wide);
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, unicode.data(), wide, nullptr, 0, nullptr,
                                         &lossy);
    if (size <= 0 || lossy) return std::nullopt;
    std::string oem(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, unicode.data(), wide, oem.data(), size, nullptr, &lossy);
    if (lossy) return std::nullopt;
    return oem;
}

std::optional<std::string> SystemPathForms::InOem(std::string_view path) { return AnsiToOemExactly(path); }

std::optional<std::string> SystemPathForms::ShortForm(std::string_view path)
{
    // A folder is asked for without its trailing "\" and given it back.
    std::string_view asked = path;
    const bool trailing = asked.size() > 1 && asked.back() == '\\' && asked[asked.size() - 2] != ':';
    if (trailing) asked.remove_suffix(1);
    const std::string longPath(asked);
    std::string shortPath(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetShortPathNameA(longPath.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
        if (length == 0 || length > 32768) return std::nullopt;
        if (length < shortPath.size()) {
            shortPath.resize(length);
            break;
        }
        shortPath.assign(length, '\0');
    }
    if (trailing) shortPath += '\\';
    return shortPath;
}

std::optional<HandBackFailure> RunHandBack(const HandBackPlan& plan)
{
    using Kind = HandBackAction::Kind;
    for (const HandBackAction& action : plan.actions) {
        switch (action.kind) {
        case Kind::WriteScript:
            if (auto failure = WriteScript(action.path, action.text)) return failure;
            break;
        case Kind::ClearReadOnly: ClearReadOnly(action.path); break;
        case Kind::StartScript: StartScript(action.path, action.text); break;
        case Kind::StartNormal: Start(action.path, SW_SHOWNORMAL); break;
        case Kind::ExitProcess: ExitProcess(0);
        }
    }
    return std::nullopt;
}

}  // namespace tervalon::update::win32
