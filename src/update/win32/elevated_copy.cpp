#include "update/win32/elevated_copy.hpp"

#include <windows.h>
#include <shellapi.h>

#include "update/utf16.hpp"
#include "update/win32/handle.hpp"
#include "update/win32/install_probe.hpp"
#include "update/win32/system_library.hpp"
#include "update/win32/wide_path.hpp"

namespace tervalon::update::win32 {

namespace {

std::wstring CurrentFolder()
{
    return FetchPath([](const wchar_t*, wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

// Waits for `process`, dispatching the messages that arrive meanwhile, so
// that nothing sent to this process's windows (a broadcast, say) waits for it.
void WaitAnswering(HANDLE process)
{
    for (;;) {
        const DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (woken != WAIT_OBJECT_0 + 1) break;  // the process ended, or the wait failed
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Left for the message loop; from now on only the copy is waited for.
                PostQuitMessage(static_cast<int>(message.wParam));
                WaitForSingleObject(process, INFINITE);
                return;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace

bool IsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    const UniqueHandle owned = OwnHandle(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

ElevatedCopyResult RunElevatedCopy(const std::string& parameters, HWND owner)
{
    const std::wstring program = ClassicPath(OwnExecutablePath());
    const std::wstring wideParameters = ToUtf16<wchar_t>(parameters);
    const std::wstring folder = CurrentFolder();
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // The process handle is kept; errors are ours to show, not the shell's.
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // Owned by our task-bar window, which is still shown: Windows brings the
    // consent prompt to the front rather than leaving it flashing in the task bar.
    request.hwnd = owner;
    request.lpVerb = L"runas";
    request.lpFile = program.c_str();
    request.lpParameters = wideParameters.c_str();
    request.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    request.nShow = SW_SHOWNORMAL;
    // Refused (ERROR_CANCELLED) or not started at all: the same for the user.
    const auto shellExecute = SystemFunctionAs<decltype(&ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
    if (!shellExecute) return {false, 0, GetLastError()};
    if (!shellExecute(&request)) return {false, 0, GetLastError()};
    if (!request.hProcess) return {};
    const UniqueHandle copy = OwnHandle(request.hProcess);
    // Not even a task-bar button of ours while the copy does the work.
    if (owner) ShowWindow(owner, SW_HIDE);
    WaitAnswering(copy.get());
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(copy.get(), &exitCode)) exitCode = 0;
    return {true, exitCode};
}

}  // namespace tervalon::update::win32
