// Starts a program the way an ordinary user's program runs on Windows with
// User Account Control: with the limited token linked to our own (Wine gives
// every program an elevated administrator token by default).
//   limited_start.exe <program> [arguments...]
// Exits with 0 once the program is started, without waiting for it.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count < 2) return 2;
    std::wstring commandLine;
    for (int i = 1; i < count; ++i) commandLine += (i > 1 ? L" \"" : L"\"") + std::wstring(arguments[i]) + L"\"";

    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &token)) return 3;
    TOKEN_LINKED_TOKEN linked{};
    DWORD size = 0;
    TOKEN_ELEVATION elevation{};
    if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size) ||
        !GetTokenInformation(linked.LinkedToken, TokenElevation, &elevation, sizeof elevation, &size) ||
        elevation.TokenIsElevated) {
        fprintf(stderr, "no limited token linked to ours\n");
        return 4;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessAsUserW(linked.LinkedToken, arguments[1], commandLine.data(), nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "cannot start: error %lu\n", GetLastError());
        return 5;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
