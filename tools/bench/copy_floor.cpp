// The floor of the swap: the same bytes copied by the system and flushed to the
// disk, with nothing of the updater's own. Started once per measurement:
//   bench_copy_floor <source> <destination> <result file>
// and writes the milliseconds the copy and the flush took to the result file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    if (__argc != 4) return 2;
    const char* source = __argv[1];
    const char* destination = __argv[2];
    DeleteFileA(destination);

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CopyFileA(source, destination, FALSE)) return 1;
    const HANDLE copy = CreateFileA(destination, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
    if (copy == INVALID_HANDLE_VALUE) return 1;
    const BOOL flushed = FlushFileBuffers(copy);
    CloseHandle(copy);
    QueryPerformanceCounter(&end);
    if (!flushed) return 1;

    FILE* result = std::fopen(__argv[3], "w");
    if (!result) return 1;
    std::fprintf(result, "%.3f\n", 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                                       static_cast<double>(frequency.QuadPart));
    return std::fclose(result) == 0 ? 0 : 1;
}
