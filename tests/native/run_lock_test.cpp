// The name of an installation's lock: one per folder, whatever form its path
// was given in.
#include <gtest/gtest.h>

#include <set>

#include "update/run_lock.hpp"

using tervalon::update::RunLockKey;
using tervalon::update::RunLockName;
using tervalon::update::RunLockNamePrefix;

namespace {

TEST(RunLockName, OneFolderInAnyFormGivesOneName)
{
    struct Case {
        const char* form;
        const char* key;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Tervalon", "C:\\PROGRAM FILES\\TERVALON"},
        {"c:\\program files\\tervalon", "C:\\PROGRAM FILES\\TERVALON"},
        {"C:\\Program Files\\Tervalon\\", "C:\\PROGRAM FILES\\TERVALON"},
        {"C:\\Program Files\\Tervalon\\\\", "C:\\PROGRAM FILES\\TERVALON"},
        {"C:/Program Files/Tervalon", "C:\\PROGRAM FILES\\TERVALON"},
        {"\\\\?\\C:\\Program Files\\Tervalon", "C:\\PROGRAM FILES\\TERVALON"},
        {"\\\\?\\c:\\program files\\tervalon\\", "C:\\PROGRAM FILES\\TERVALON"},
        {"\\\\.\\C:\\Program Files\\Tervalon", "C:\\PROGRAM FILES\\TERVALON"},
    };
    const std::string name = RunLockName(cases[0].form);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(RunLockKey(c.form), c.key);
        EXPECT_EQ(RunLockName(c.form), name);
    }
    EXPECT_EQ(name.substr(0, RunLockNamePrefix.size()), RunLockNamePrefix);
    EXPECT_EQ(name.size(), RunLockNamePrefix.size() + 16);  // 64 bits in hexadecimal
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", RunLockNamePrefix.size()), std::string::npos);
}

TEST(RunLockName, SharesAndDriveRootsInAnyForm)
{
    EXPECT_EQ(RunLockKey("\\\\?\\UNC\\server\\share\\Tervalon"), "\\\\SERVER\\SHARE\\TERVALON");
    EXPECT_EQ(RunLockName("\\\\?\\UNC\\server\\share\\Tervalon\\"), RunLockName("\\\\Server\\Share\\Tervalon"));
    EXPECT_EQ(RunLockKey("D:\\"), "D:");
    EXPECT_EQ(RunLockName("\\\\?\\d:\\"), RunLockName("D:"));
}

TEST(RunLockName, OtherFoldersGetOtherNames)
{
    const char* const folders[] = {
        "C:\\Program Files\\Tervalon",
        "C:\\Program Files\\Tervalon2",
        "C:\\Program Files\\Tervalo",
        "C:\\Program Files (x86)\\Tervalon",
        "D:\\Program Files\\Tervalon",
        "C:\\Program Files\\Tervalon\\DATA",
        "\\\\server\\share\\Tervalon",
        "\\\\server\\share2\\Tervalon",
        "C:\\Users\\\xC8\x98tirbu\\Tervalon",  // letters outside ASCII are kept as the system folded them
        "C:\\Users\\\xC8\x99tirbu\\Tervalon",
        "C:",
    };
    std::set<std::string> names;
    for (const char* folder : folders) names.insert(RunLockName(folder));
    EXPECT_EQ(names.size(), std::size(folders));
}

}  // namespace
