// Times the updater's own swap, through the very code the updater runs: the
// payload written from this program's loaded image (it carries the updater's
// resources) and flushed, the old executable deleted and the new one renamed
// into place, as when started by Tervalon. The updater itself carries no timing
// code. Started once per measurement:
//   bench_swap <installation folder holding Tervalon.exe> <result file>
// and writes the milliseconds of the swap to the result file.
#include <windows.h>

#include <cstdio>

#include "update/message_asker.hpp"
#include "update/release_profile.hpp"
#include "update/update_run.hpp"
#include "update/win32/file_system.hpp"

using namespace tervalon;

namespace {

// Nobody sees the lines, and started as by Tervalon the run asks nothing.
class UnseenLines final : public update::StatusLines {
public:
    void Write(update::Line, std::string_view) override {}
    void MarkRed(update::Line) override {}
    void Hide(update::Line) override {}
};

class NoAnswer final : public update::MessageAsker {
public:
    std::uint16_t Mesaj(std::string_view, std::string_view, std::uint8_t, std::uint16_t) override
    {
        return update::CancelResult;
    }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (__argc != 3) return 2;
    update::win32::Win32FileSystem files;
    update::win32::OwnResources resources;
    update::win32::SystemClock clock;
    UnseenLines lines;
    NoAnswer asker;
    update::UpdateEnvironment environment{files, resources, lines, asker, {}, clock, '.'};
    const update::Release release{profile::NewVersion, profile::ProgramTitle, profile::ProgramExe,
                                  profile::PayloadResourceType, profile::PayloadResourceName};
    update::InstallInfo install;
    install.StartedWithParam = true;
    install.InstallDir = __argv[1];
    install.InstalledVersion = profile::NewVersion - 1;  // one step behind: an update is due

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const update::RunResult result = update::RunUpdate(install, release, environment);
    QueryPerformanceCounter(&end);
    if (result.outcome != update::Outcome::Replaced) return 1;

    FILE* out = std::fopen(__argv[2], "w");
    if (!out) return 1;
    std::fprintf(out, "%.3f\n", 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                                    static_cast<double>(frequency.QuadPart));
    return std::fclose(out) == 0 ? 0 : 1;
}
