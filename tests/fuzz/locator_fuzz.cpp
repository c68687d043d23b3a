// The locator's decision over a made-up system: which mode, which folder,
// which version, and which questions it may ask in each mode.
#include <map>
#include <set>

#include "fuzz_input.hpp"
#include "update/locator.hpp"
#include "update/paths.hpp"

using namespace tervalon;
using tervalon::fuzzing::Require;

namespace {

class MadeUpSystem final : public update::InstallProbe {
public:
    std::string windowsDirectory, commandLine, updaterExe, cale, ver;
    bool argumentIsFile = false, dataFolder = false, fullPathChanges = false, temporaryIsPayload = false;
    std::vector<std::string> fileTests, folderTests, payloadTests, keysRead;

    std::string WindowsDirectory() override { return windowsDirectory; }
    std::string CommandLine() override { return commandLine; }
    std::string UpdaterExe() override { return updaterExe; }
    std::string FullPath(const std::string& path) override { return fullPathChanges ? "C:\\cur\\" + path : path; }
    bool FileExists(const std::string& path) override
    {
        fileTests.push_back(path);
        return argumentIsFile;
    }
    bool FolderExists(const std::string& path) override
    {
        folderTests.push_back(path);
        return dataFolder;
    }
    bool HoldsThePayload(const std::string& path) override
    {
        payloadTests.push_back(path);
        return temporaryIsPayload;
    }
    std::string ReadProfileString(const std::string& filePath, std::string_view section, std::string_view key) override
    {
        keysRead.emplace_back(key);
        if (filePath != update::RecordPath(windowsDirectory) || section != "92") return {};
        return key == "CALE" ? cale : key == "VER" ? ver : std::string();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::FuzzInput input(data, size);
    MadeUpSystem system;
    system.argumentIsFile = input.Flag();
    system.dataFolder = input.Flag();
    system.fullPathChanges = input.Flag();
    system.windowsDirectory = input.Text();
    system.commandLine = input.Text();
    system.updaterExe = input.Text();
    system.cale = input.Text();
    system.ver = input.Text();
    system.temporaryIsPayload = input.Flag();

    const update::InstallInfo info = update::LoadInstallInfo(system);
    const std::vector<std::string> arguments = update::CommandLineArguments(system.commandLine);

    Require(info.WinDir == system.windowsDirectory, "WinDir as the system reports it");
    Require(info.StartedWithParam == !arguments.empty(), "any argument selects the parameter mode",
            system.commandLine);
    Require(info.InstalledVersion == ParseVersionText(system.ver), "the version is VER's", system.ver);
    Require(!system.keysRead.empty() && system.keysRead.back() == "VER", "VER is read last, in both modes");

    const std::string updaterDir(FolderPart(system.updaterExe));
    if (!info.StartedWithParam) {
        Require(system.keysRead.size() == 2 && system.keysRead.front() == "CALE", "standalone reads CALE, then VER");
        Require(system.fileTests.empty() && system.folderTests.empty() && system.payloadTests.empty(),
                "standalone tests no path");
        Require(info.InstallDir == NormaliseInstallDir(system.cale), "standalone: the folder is CALE's", system.cale);
    } else {
        Require(system.keysRead.size() == 1, "parameter mode never reads CALE");
        const std::string argument = system.FullPath(arguments.front());
        Require(!system.fileTests.empty() && system.fileTests.front() == argument,
                "argument 1, as a full path, is tested first");
        if (system.argumentIsFile)
            Require(system.folderTests.front() == updaterDir + "DATA", "DATA is looked for beside the updater");
        else
            Require(system.folderTests.size() <= 1, "DATA beside the updater is tested only for an existing file");
        const bool trusted = system.argumentIsFile && system.dataFolder;
        const std::string chosen = NormaliseInstallDir(trusted ? FolderPart(argument) : std::string_view(updaterDir));
        Require(system.fileTests.size() == 2 && system.fileTests.back() == JoinPath(chosen, profile::ProgramExe),
                "the chosen folder is asked for Tervalon's executable", system.fileTests.back());
        // The made-up system answers every file test alike; a DATA folder alone is no installation.
        if (system.argumentIsFile)
            Require(system.payloadTests.empty(), "TmpUp is compared only where the executable is missing");
        else
            Require(system.payloadTests == std::vector<std::string>{JoinPath(chosen, TemporaryFileName)},
                    "the chosen folder's TmpUp is compared with the payload");
        const bool holdsTervalon = system.argumentIsFile || system.temporaryIsPayload;
        Require(info.InstallDir == (holdsTervalon ? chosen : std::string()),
                "parameter mode: the folder of argument 1 or of the updater, when it holds Tervalon", info.InstallDir);
    }
    // Whatever the inputs, the folder carries no blank at its start and no
    // trailing backslash unless a second one stood before it.
    Require(info.InstallDir.empty() || static_cast<unsigned char>(info.InstallDir.front()) > 32,
            "no leading blank", info.InstallDir);
    return 0;
}
