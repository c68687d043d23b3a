// A stand-in for a virus scanner: it reads a file as soon as it can be opened,
// sharing reading only (nobody may delete or rename it meanwhile), and keeps it
// open for a while.
//   scanner <file> <hold ms> [<other file>]
// With <other file>, the hold lasts until that file is gone (an old executable
// that is being replaced, say) and then <hold ms> more. Prints "held" with
// whether <other file> was still there, "other gone" and "releasing" as it goes.
// Ends by itself: exit 0 after releasing, 1 when the file never became
// readable, 3 when the other file never went, 2 on a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr DWORD GiveUpAfterMs = 120'000;
constexpr DWORD PollMs = 2;

bool IsFile(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void Say(const char* text)
{
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 && argc != 4) {
        std::fputs("usage: scanner <file> <hold ms> [<other file>]\n", stderr);
        return 2;
    }
    const wchar_t* file = argv[1];
    const DWORD holdMs = std::wcstoul(argv[2], nullptr, 10);
    const wchar_t* other = argc == 4 ? argv[3] : nullptr;

    const ULONGLONG start = GetTickCount64();
    HANDLE held = INVALID_HANDLE_VALUE;
    while ((held = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) ==
           INVALID_HANDLE_VALUE) {
        if (GetTickCount64() - start > GiveUpAfterMs) {
            std::fprintf(stderr, "the file never became readable: error %lu\n", GetLastError());
            return 1;
        }
        Sleep(PollMs);
    }
    Say(other && IsFile(other) ? "held, other still there" : "held");

    int exitCode = 0;
    if (other) {
        while (IsFile(other) && GetTickCount64() - start <= GiveUpAfterMs) Sleep(PollMs);
        if (IsFile(other)) {
            exitCode = 3;
        } else {
            Say("other gone");
        }
    }
    Sleep(holdMs);
    Say("releasing");
    CloseHandle(held);
    return exitCode;
}
