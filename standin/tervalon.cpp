// A stand-in for Tervalon, the program the updater updates: the updater's
// default payload, and the "installed" program in tests and the demo.
//
// Like Tervalon it writes its installation record (folder and version) into
// the Windows directory whenever it starts, and shows its version in a window.
// Options:
//   /update <updater.exe>  start the updater with our own executable path as
//                          argument 1, then exit (as Tervalon does to update)
//   /linger <ms>           with /update: take this long to exit, holding our
//                          executable meanwhile
// With the environment variable TERVALON_STANDIN_LOG naming a file, every start
// appends one line to it in UTF-8, so that tests can compare real names:
//   <process id> TAB <parent process id> TAB <own path> TAB <command line> CR LF
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <string>

#include "update/release_profile.hpp"
#include "update/utf16.hpp"

#ifndef TERVALON_STANDIN_VERSION
#error "TERVALON_STANDIN_VERSION must name the version this build shows"
#endif

namespace {

constexpr wchar_t WindowClass[] = L"TervalonStandIn";
constexpr wchar_t Caption[] = L"Tervalon " TERVALON_STANDIN_VERSION;

std::wstring OwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring WindowsDirectory()
{
    wchar_t buffer[MAX_PATH * 4]{};
    const UINT length = GetWindowsDirectoryW(buffer, MAX_PATH * 4);
    return std::wstring(buffer, length < MAX_PATH * 4 ? length : 0);
}

std::wstring Wide(std::string_view text) { return tervalon::ToUtf16<wchar_t>(text); }

void WriteInstallationRecord()
{
    const std::wstring exe = OwnPath();
    const std::wstring folder = exe.substr(0, exe.find_last_of(L'\\'));
    const std::wstring record = WindowsDirectory() + L"\\" + Wide(tervalon::profile::IniFileName);
    const std::wstring section = Wide(tervalon::profile::IniSection);
    WritePrivateProfileStringW(section.c_str(), L"CALE", folder.c_str(), record.c_str());
    WritePrivateProfileStringW(section.c_str(), L"VER", L"" TERVALON_STANDIN_VERSION, record.c_str());
}

DWORD ParentProcessId()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId()) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return parent;
}

void LogStart()
{
    wchar_t logPath[MAX_PATH * 4]{};
    if (!GetEnvironmentVariableW(L"TERVALON_STANDIN_LOG", logPath, MAX_PATH * 4)) return;
    const std::string line = std::to_string(GetCurrentProcessId()) + "\t" + std::to_string(ParentProcessId()) + "\t" +
                             tervalon::ToUtf8(OwnPath()) + "\t" + tervalon::ToUtf8(GetCommandLineW()) + "\r\n";
    const HANDLE log = CreateFileW(logPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

bool StartUpdater(const std::wstring& updater)
{
    std::wstring commandLine = L"\"" + updater + L"\" \"" + OwnPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(updater.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(window, &paint);
        RECT area{};
        GetClientRect(window, &area);
        DrawTextW(dc, Caption, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    LogStart();
    WriteInstallationRecord();

    std::wstring updater;
    DWORD lingerMs = 0;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments && i + 1 < count; i += 2) {
        const std::wstring option = arguments[i];
        if (option == L"/update") updater = arguments[i + 1];
        if (option == L"/linger") lingerMs = static_cast<DWORD>(std::wcstoul(arguments[i + 1], nullptr, 10));
    }
    if (arguments) LocalFree(arguments);
    if (!updater.empty()) {
        const bool started = StartUpdater(updater);
        Sleep(lingerMs);
        return started ? 0 : 1;
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = WindowClass;
    RegisterClassW(&wc);
    const HWND window = CreateWindowExW(0, WindowClass, Caption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                        320, 160, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
