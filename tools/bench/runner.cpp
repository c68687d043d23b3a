// Runs the bench inside one Wine prefix: the floors and the updater, round
// after round with their order turning, so that the machine's changing load
// falls on all of them alike. Every figure comes from a fresh process. In the
// first round, which is not kept, it also checks that the window tree floor
// makes the same windows as the updater (see SameTree).
//   bench_runner <rounds> <samples file> [--before]
// The files live under C:\bench (put there by tools/bench.sh):
//   bin\   the bench programs (the copy floor, the bare window, the window
//   tree floor, the swap bench), payload.bin (the payload's bytes), old.exe (an
//   older Tervalon), inst\update.exe with inst\DATA (an installation started
//   as by Tervalon) and swap\ (the installation the swap bench replaces in);
//   with --before also an earlier build: bin\before\bench_swap.exe and
//   inst\update_before.exe, measured in the same rounds.
// The window tree both make is written to C:\bench\window_tree.txt.
// Each sample is a line "<figure> <value>" in the samples file; a failed
// measurement ends the run with a message and exit code 1.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ui/control_table.hpp"
#include "ui/status_window_design.hpp"
#include "update/release_profile.hpp"
#include "update/update_run.hpp"
#include "update/utf16.hpp"
#include "update/version.hpp"

using namespace tervalon;

namespace {

const std::string Bench = R"(C:\bench)";
const std::string Bin = Bench + R"(\bin\)";
const std::string Payload = Bench + R"(\payload.bin)";
const std::string OldExe = Bench + R"(\old.exe)";
const std::string ResultFile = Bench + R"(\result.txt)";
const std::string TreeFile = Bench + R"(\window_tree.txt)";
const std::string InstallDir = Bench + R"(\inst)";
const std::string SwapDir = Bench + R"(\swap)";
const std::string InstalledExe = InstallDir + "\\" + std::string(profile::ProgramExe);
constexpr DWORD WindowTimeoutMs = 60'000;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "bench_runner: %s\n", what.c_str());
    std::exit(1);
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

long long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void RemoveIfThere(const std::string& path)
{
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        Fail("cannot delete " + path + " (error " + std::to_string(GetLastError()) + ")");
}

void PutOldTervalon(const std::string& folder)
{
    RemoveIfThere(folder + "\\" + std::string(profile::ProgramExe));
    RemoveIfThere(update::TemporaryPath(folder));
    if (!CopyFileA(OldExe.c_str(), (folder + "\\" + std::string(profile::ProgramExe)).c_str(), FALSE))
        Fail("cannot put the old Tervalon into " + folder);
}

void WriteRecord(VersionValue installed)
{
    char windows[MAX_PATH];
    if (!GetWindowsDirectoryA(windows, MAX_PATH)) Fail("no Windows directory");
    const std::string path = std::string(windows) + "\\" + std::string(profile::IniFileName);
    const std::string text = "[" + std::string(profile::IniSection) + "]\r\nCALE=" + InstallDir + "\r\nVER=" +
                             FormatVersion(installed) + "\r\n";
    FILE* record = std::fopen(path.c_str(), "wb");
    if (!record || std::fwrite(text.data(), 1, text.size(), record) != text.size() || std::fclose(record) != 0)
        Fail("cannot write the installation record " + path);
}

PROCESS_INFORMATION Start(std::string commandLine, DWORD flags = 0)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, Bench.c_str(),
                        &startup, &process))
        Fail("cannot start " + commandLine);
    CloseHandle(process.hThread);
    return process;
}

DWORD WaitForExit(PROCESS_INFORMATION& process, DWORD timeoutMs)
{
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    return code;
}

// A program that times itself and writes its milliseconds to the result file.
double SelfTimed(const std::string& commandLine)
{
    RemoveIfThere(ResultFile);
    PROCESS_INFORMATION process = Start(commandLine);
    const DWORD code = WaitForExit(process, 120'000);
    CloseHandle(process.hProcess);
    if (code != 0) Fail(commandLine + " failed with exit code " + std::to_string(code));
    double ms = -1;
    FILE* result = std::fopen(ResultFile.c_str(), "r");
    if (!result || std::fscanf(result, "%lf", &ms) != 1) Fail(commandLine + " wrote no result");
    std::fclose(result);
    return ms;
}

struct WindowRun {
    double startMs = 0;       // from the start of the process to its window shown and painted
    double peakPrivate = 0;   // largest private memory seen meanwhile, in bytes
    std::string line2, line4; // what the status lines say (empty for the bare program)
    std::string tree;         // the window tree as described by TreeText, when asked for
};

struct FindContext {
    DWORD processId;
    const char* windowClass;
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM context)
{
    auto& find = *reinterpret_cast<FindContext*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner == find.processId && std::string(name) == find.windowClass && IsWindowVisible(window)) {
        find.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK NoteUnpainted(HWND child, LPARAM unpainted)
{
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) *reinterpret_cast<bool*>(unpainted) = true;
    return TRUE;
}

// Painted: the window's thread has come back to its message loop (it answers
// a sent message) and neither the window nor any visible control of it has a
// region still waiting to be painted.
bool IsPainted(HWND window)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer)) return false;
    bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    EnumChildWindows(window, NoteUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}

// The process's private memory: its page-file usage, which Wine reads from the
// anonymous resident memory of the Unix process (it fills PrivateUsage only for
// the calling process itself, and keeps no peak: hence the sampling).
double PrivateBytes(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) Fail("cannot read a process's memory counters");
    return static_cast<double>(std::max(counters.PagefileUsage, counters.PeakPagefileUsage));
}

std::string ControlText(HWND window, int row)
{
    char text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(GetDlgItem(window, ui::ControlIdBase + row), WM_GETTEXT, sizeof text,
                        reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000, &copied);
    return text;
}

// One line per window, indented by its depth: its class, styles, identifier,
// place within the form (or its size, for the owner) and text; the owner (the task-bar window)
// first, then the form and its controls in the order the system keeps them.
void DescribeWindow(HWND window, int depth, HWND form, std::string& out)
{
    wchar_t name[128] = {}, text[256] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    InternalGetWindowText(window, text, static_cast<int>(std::size(text)));
    RECT r{};
    GetWindowRect(window, &r);
    if (depth > 0) MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    char line[160];
    std::snprintf(line, sizeof line, " %08lx %08lx id %d at %ld,%ld size %ldx%ld: ",
                  static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
                  static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)), GetDlgCtrlID(window),
                  depth > 0 ? r.left : 0L, depth > 0 ? r.top : 0L, r.right - r.left, r.bottom - r.top);
    out += std::string(static_cast<std::size_t>(2 * std::max(depth, 0)), ' ') + ToUtf8(std::wstring_view(name)) +
           line + ToUtf8(std::wstring_view(text)) + "\n";
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        DescribeWindow(child, depth + 1, form, out);
}

std::string TreeText(HWND form)
{
    std::string out;
    if (const HWND owner = GetWindow(form, GW_OWNER)) DescribeWindow(owner, -1, form, out);
    DescribeWindow(form, 0, form, out);
    return out;
}

// Starts a window program and watches it, sampling its private memory, until
// its window is on screen and painted; then reads the status lines and closes it.
WindowRun Watched(const std::string& commandLine, const char* windowClass, bool describeTree = false)
{
    WindowRun run;
    const LARGE_INTEGER start = Now();
    PROCESS_INFORMATION process = Start(commandLine);
    FindContext find{process.dwProcessId, windowClass, nullptr};
    for (;;) {
        run.peakPrivate = std::max(run.peakPrivate, PrivateBytes(process.hProcess));
        if (!find.found) EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&find));
        if (find.found && IsPainted(find.found)) break;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) Fail(commandLine + " ended before its window showed");
        if (Milliseconds(start, Now()) > WindowTimeoutMs) {
            TerminateProcess(process.hProcess, 1);
            Fail(commandLine + " showed no painted window in time");
        }
        Sleep(1);
    }
    run.startMs = Milliseconds(start, Now());
    run.peakPrivate = std::max(run.peakPrivate, PrivateBytes(process.hProcess));
    if (std::string(windowClass) == ui::status::Form.className) {
        run.line2 = ControlText(find.found, ui::status::Linia2);
        run.line4 = ControlText(find.found, ui::status::Linia4);
    }
    if (describeTree) run.tree = TreeText(find.found);
    PostMessageA(find.found, WM_CLOSE, 0, 0);
    if (WaitForExit(process, 20'000) == STILL_ACTIVE) {
        TerminateProcess(process.hProcess, 1);
        Fail(commandLine + " did not end when its window was closed");
    }
    CloseHandle(process.hProcess);
    return run;
}

FILE* samples = nullptr;

void Sample(const char* figure, double value)
{
    std::fprintf(samples, "%s %.3f\n", figure, value);
    std::fflush(samples);
}

void Expect(bool holds, const std::string& what)
{
    if (!holds) Fail(what);
}

// The window trees of the floor and of the updater already current, taken in
// the first round (not kept).
std::string floorTree, updaterTree;

// The floor is only fair while it makes what the updater makes: the same
// windows of the same classes, styles, identifiers, places and texts.
// The tree compared is kept beside the samples, for the reader.
void SameTree()
{
    if (floorTree.empty() || floorTree != updaterTree)
        Fail("the window tree floor differs from the updater's status window:\n-- floor:\n" + floorTree +
             "-- updater:\n" + updaterTree);
    FILE* kept = std::fopen(TreeFile.c_str(), "wb");
    if (!kept || std::fwrite(floorTree.data(), 1, floorTree.size(), kept) != floorTree.size() ||
        std::fclose(kept) != 0)
        Fail("cannot write " + TreeFile);
}

// The measurements of one build of the updater: its swap (through its own
// swap bench) and its start, already current and replacing. `prefix` names
// its figures ("" for the build measured, "before_" for an earlier one).
struct Build {
    std::string prefix;
    std::string swapBench;  // command of its swap bench, without arguments
    std::string updater;    // its update.exe in the installation folder
};

void AddMeasurements(std::vector<std::function<void(bool)>>& measurements, const Build& build,
                     long long payloadSize)
{
    const std::string statusClass(ui::status::Form.className);
    const std::string updater = build.updater + R"( ")" + InstalledExe + "\"";
    measurements.push_back([=](bool keep) {
        PutOldTervalon(SwapDir);
        const double ms = SelfTimed(build.swapBench + " " + SwapDir + " " + ResultFile);
        Expect(FileSize(SwapDir + "\\" + std::string(profile::ProgramExe)) == payloadSize,
               build.swapBench + " did not put the payload in place");
        if (keep) Sample((build.prefix + "swap_ms").c_str(), ms);
    });
    measurements.push_back([=](bool keep) {
        WriteRecord(profile::NewVersion);
        if (FileSize(InstalledExe) < 0) PutOldTervalon(InstallDir);
        const bool describe = !keep && build.prefix.empty();
        const WindowRun run = Watched(updater, statusClass.c_str(), describe);
        Expect(run.line2 == update::texts::AlreadyCurrent, build.updater + " did not find the release current: " + run.line2);
        if (describe) updaterTree = run.tree;
        if (keep)
            Sample((build.prefix + "current_start_ms").c_str(), run.startMs),
                Sample((build.prefix + "current_private_bytes").c_str(), run.peakPrivate);
    });
    measurements.push_back([=](bool keep) {
        WriteRecord(profile::NewVersion - 1);
        PutOldTervalon(InstallDir);
        const WindowRun run = Watched(updater, statusClass.c_str());
        Expect(run.line4 == update::texts::Success, build.updater + " did not replace Tervalon: " + run.line4);
        Expect(FileSize(InstalledExe) == payloadSize, build.updater + " did not put the payload in place");
        if (keep)
            Sample((build.prefix + "replacing_start_ms").c_str(), run.startMs),
                Sample((build.prefix + "replacing_private_bytes").c_str(), run.peakPrivate);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const bool before = argc == 4 && std::string(argv[3]) == "--before";
    if (argc != 3 && !before) Fail("usage: bench_runner <rounds> <samples file> [--before]");
    const int rounds = std::atoi(argv[1]);
    samples = std::fopen(argv[2], "w");
    if (rounds < 1 || !samples) Fail("bad arguments");
    const long long payloadSize = FileSize(Payload);

    std::vector<std::function<void(bool)>> measurements = {
        [&](bool keep) {
            const double ms = SelfTimed(Bin + "bench_copy_floor.exe " + Payload + " " + Bench + R"(\copy.bin )" + ResultFile);
            if (keep) Sample("copy_floor_ms", ms);
        },
        [&](bool keep) {
            const WindowRun run = Watched(Bin + "bench_bare_window.exe", "BenchBareWindow");
            if (keep) Sample("bare_start_ms", run.startMs), Sample("bare_private_bytes", run.peakPrivate);
        },
        [&](bool keep) {
            const std::string statusClass(ui::status::Form.className);
            const WindowRun run = Watched(Bin + "bench_window_tree.exe", statusClass.c_str(), !keep);
            Expect(run.line2 == update::texts::AlreadyCurrent, "the window tree floor shows another text: " +
                                                                    run.line2);
            if (!keep) floorTree = run.tree;
            if (keep) Sample("tree_start_ms", run.startMs), Sample("tree_private_bytes", run.peakPrivate);
        },
    };
    AddMeasurements(measurements, {"", Bin + "bench_swap.exe", InstallDir + R"(\update.exe)"}, payloadSize);
    // An earlier build (its swap bench in bin\before, its updater beside this
    // one), measured in the same rounds: its figures meet the same load.
    if (before)
        AddMeasurements(measurements, {"before_", Bin + R"(before\bench_swap.exe)", InstallDir + R"(\update_before.exe)"},
                        payloadSize);

    // A first round that is not kept: it brings the files into the cache and
    // the prefix's own programs up, as they are on a machine in use.
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t i = 0; i < measurements.size(); ++i)
            measurements[(i + static_cast<std::size_t>(round)) % measurements.size()](round > 0);
        if (round == 0) SameTree();
        std::fprintf(stderr, "round %d of %d done\n", round, rounds);
    }
    return std::fclose(samples) == 0 ? 0 : 1;
}
