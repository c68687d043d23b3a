#include "app/support_trail.hpp"

#include <windows.h>

#include "app/elevated_run.hpp"
#include "update/locator.hpp"
#include "update/release_profile.hpp"
#include "update/utf16.hpp"
#include "update/win32/install_probe.hpp"
#include "update/win32/support_log_file.hpp"
#include "update/win32/system_message.hpp"

namespace tervalon::app {

namespace {

std::string_view ModeOf(const update::StartRequest& start)
{
    if (start.elevatedCopy) return "elevated copy (administrator rights)";
    return update::CommandLineArguments(start.commandLine).empty() ? "standalone (started by a user)"
                                                                   : "parameter (started by Tervalon)";
}

}  // namespace

update::SupportLog& ThisRunLog()
{
    static update::win32::SystemLocalTime time;
    static update::win32::SystemErrorTexts errors;
    // With administrator rights the user's own temporary folder is checked for redirections first.
    static update::win32::SupportLogFile file(update::win32::SupportLogPath(), WithAdministratorRights());
    static update::SupportLog log = [] {
        update::SupportLog started(time, errors);
        const std::string commandLine = ToUtf8(GetCommandLineW());
        const std::string ownPath = update::win32::OwnExecutablePath();
        started.Start({profile::NewVersionText, profile::NewVersionText, ModeOf(ThisStart()), commandLine, ownPath,
                       GetCurrentProcessId()});
        return started;
    }();
    log.SetSink(&file);
    return log;
}

}  // namespace tervalon::app
