// A DLL planted beside the program is never loaded once the DLL search is restricted.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/dll_search.hpp"

namespace {

std::string OwnFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string SystemFolder()
{
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, length);
}

std::string ModulePath(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

bool IsPlanted(HMODULE module) { return GetProcAddress(module, "PlantedMarker") != nullptr; }

TEST(DllSearch, APlantedDllIsFoundBesideTheProgramOnlyUntilTheSearchIsRestricted)
{
    const std::string planted = OwnFolder() + "planted.dll";
    const std::string plantedAsSystem = OwnFolder() + "version.dll";
    ASSERT_EQ(GetModuleHandleA("version.dll"), nullptr) << "loaded already: the test would prove nothing";

    // The default search looks beside the program first: that is the hole.
    HMODULE before = LoadLibraryA("planted.dll");
    ASSERT_NE(before, nullptr) << "the planted DLL is not where the test expects it: " << planted;
    EXPECT_TRUE(IsPlanted(before));
    FreeLibrary(before);

    ASSERT_TRUE(CopyFileA(planted.c_str(), plantedAsSystem.c_str(), FALSE));
    EXPECT_TRUE(tervalon::app::RestrictDllSearchToSystem());

    EXPECT_EQ(LoadLibraryA("planted.dll"), nullptr);
    const HMODULE system = LoadLibraryA("version.dll");
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(IsPlanted(system)) << ModulePath(system);
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, ModulePath(system).c_str(), -1,
                             (SystemFolder() + "\\version.dll").c_str(), -1),
              CSTR_EQUAL)
        << ModulePath(system);
    FreeLibrary(system);
    DeleteFileA(plantedAsSystem.c_str());
}

}  // namespace
