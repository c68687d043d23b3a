// The test programs' arguments in UTF-8, from the UTF-16 command line (the
// ANSI one would turn a letter outside the code page into "?").
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "update/utf16.hpp"

inline std::vector<std::string> Utf8Arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(tervalon::ToUtf8(wide[i]));
        LocalFree(wide);
    }
    return arguments;
}
