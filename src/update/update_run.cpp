#include "update/update_run.hpp"

#include "update/message_asker.hpp"
#include "update/paths.hpp"
#include "update/support_log.hpp"

namespace tervalon::update {

namespace texts {
std::string NotInstalled(std::string_view programTitle)
{
    return std::string("Programul ").append(programTitle).append(" nu este instalat!");
}
std::string InstalledVersion(VersionValue installed, char decimalSeparator)
{
    return "Aveti instalata versiunea " + FormatVersion(installed, decimalSeparator);
}
std::string Updating(VersionValue newVersion, char decimalSeparator)
{
    return "Actualizam programul la versiunea " + FormatVersion(newVersion, decimalSeparator);
}
std::string CannotWrite(std::string_view installDir)
{
    return std::string("Nu pot scrie in ").append(installDir).append("!");
}
std::string Busy(std::string_view programTitle)
{
    return std::string("O alta actualizare a programului ").append(programTitle).append(" este in curs!");
}
std::string CloseProgramTitle(std::string_view programTitle)
{
    return std::string("Actualizare ").append(programTitle);
}
std::string CloseProgramText(std::string_view programTitle)
{
    return std::string(" Inchideti mai intai programul ").append(programTitle).append("!");
}
}  // namespace texts

std::string TemporaryPath(std::string_view installDir) { return JoinPath(installDir, TemporaryFileName); }

std::string TargetPath(std::string_view installDir, std::string_view programExe)
{
    return JoinPath(installDir, programExe);
}

FileResult ExtractPayload(ResourceSource& resources, FileSystem& files, const std::string& type,
                          const std::string& name, const std::string& path)
{
    const auto payload = resources.Find(type, name);
    if (!payload) return FileFailure::Other;
    return files.WriteNewFile(path, *payload);
}

namespace {

// Ends the run with one red error on line 3; line 4 is hidden.
void FailOnLineThree(StatusLines& lines, std::string_view text)
{
    lines.MarkRed(Line::Three);
    lines.Write(Line::Three, text);
    lines.Hide(Line::Four);
}

// Started by Tervalon: it is exiting by itself, so wait (bounded) until its
// executable can be deleted. True once no file is left at `target`. The
// task-bar window is on screen meanwhile: it answers between tries.
bool WaitAndDelete(UpdateEnvironment& environment, const std::string& target)
{
    FileSystem& files = environment.files;
    Clock& clock = environment.clock;
    const auto start = clock.Now();
    int tries = 0;
    // Said in the support log when it took more than one try.
    const auto tell = [&](bool gone) {
        if (environment.trail && tries > 1)
            environment.trail->Retried("delete (Tervalon exiting)", target, tries, clock.Now() - start, gone);
        return gone;
    };
    while (files.FileExists(target)) {
        ++tries;
        files.ResetAttributes(target);
        files.RemoveFile(target);
        if (!files.FileExists(target)) break;
        if (clock.Now() - start >= DeleteWaitLimit) return tell(false);
        if (environment.processPendingMessages) environment.processPendingMessages();
        clock.Sleep(DeleteRetryPause);
    }
    return tell(true);
}

// Started by a user: ask them to close Tervalon until the executable can be
// deleted, or until they give up. True once no file is left at `target`.
bool AskAndDelete(FileSystem& files, MessageAsker& asker, const Release& release, const std::string& target)
{
    for (;;) {
        if (!files.FileExists(target)) return true;
        if (files.ResetAttributes(target) == 0 && files.RemoveFile(target)) return true;
        const auto answer = asker.Mesaj(texts::CloseProgramTitle(release.programTitle),
                                        texts::CloseProgramText(release.programTitle), CloseProgramKind,
                                        CloseProgramButtons);
        if (answer == CancelResult) return false;
    }
}

// Tries `operation` again while another program holds the file for a moment,
// with short pauses, until HeldWaitLimit has passed; any other failure is
// final at once. The application's task-bar window is on screen for the whole
// run in both modes (and the message dialog may have just closed): the window
// answers between tries, so that Windows never shows it as not responding and
// offers to end the updater in the middle of the swap.
// `what` and `path` name it in the support log.
template <typename Operation>
FileResult RetryWhileHeld(UpdateEnvironment& environment, std::string_view what, const std::string& path,
                          Operation operation)
{
    const auto start = environment.clock.Now();
    for (int tries = 1;; ++tries) {
        const FileResult result = operation();
        const bool over = result.failure != FileFailure::Held ||
                          environment.clock.Now() - start + HeldRetryPause > HeldWaitLimit;
        if (over && tries > 1 && environment.trail)
            environment.trail->Retried(what, path, tries, environment.clock.Now() - start, bool(result));
        if (over) return result;
        if (environment.processPendingMessages) environment.processPendingMessages();
        environment.clock.Sleep(HeldRetryPause);
    }
}

// Access to the installation folder denied, where a copy with administrator
// rights may be asked for: the run stops here, before anything is written.
bool AsksForAdministrator(FileResult result, const UpdateEnvironment& environment)
{
    return result.failure == FileFailure::Denied && environment.mayAskForAdministrator;
}

RunResult NeedsAdministrator(RunResult result)
{
    result.outcome = Outcome::NeedsAdministrator;
    return result;
}

std::optional<std::span<const std::byte>> FindPayload(ResourceSource& resources, const Release& release)
{
    return resources.Find(std::string(release.payloadType), std::string(release.payloadName));
}

bool HoldsThePayload(ResourceSource& resources, FileSystem& files, const Release& release,
                     const std::string& temporary)
{
    const auto payload = FindPayload(resources, release);
    return payload && files.HoldsOnDisk(temporary, *payload);
}

// Read only: the executable may be running (a Tervalon started by the run
// that put it there).
bool AlreadyHoldsThePayload(ResourceSource& resources, FileSystem& files, const Release& release,
                            const std::string& target)
{
    const auto payload = FindPayload(resources, release);
    return payload && files.HoldsExactly(target, *payload);
}

// Waits (bounded) while another run holds the installation's lock; the
// task-bar window answers between tries. True once this run holds it.
bool TakeRunLock(UpdateEnvironment& environment)
{
    RunLock& lock = *environment.runLock;
    Clock& clock = environment.clock;
    const auto start = clock.Now();
    for (int tries = 1;; ++tries) {
        const LockTry taken = lock.TryTake();
        const bool over = taken != LockTry::Taken || clock.Now() - start >= RunLockWaitLimit;
        if (over && environment.trail) {
            if (taken == LockTry::Abandoned) environment.trail->Note("lock", "taken over from a run that was ended");
            if (tries > 1)
                environment.trail->Retried("wait for another run", {}, tries, clock.Now() - start,
                                           taken != LockTry::Taken);
        }
        if (taken != LockTry::Taken) return true;  // an abandoned lock is taken over
        if (over) return false;
        if (environment.processPendingMessages) environment.processPendingMessages();
        clock.Sleep(RunLockRetryPause);
    }
}

// After the rename: the executable is there with the payload's size. A
// scanner may take it away (or an indexer hold it) between the write and now.
bool PayloadInPlace(UpdateEnvironment& environment, const Release& release, const std::string& target)
{
    const auto payload = FindPayload(environment.resources, release);
    const std::optional<std::uint64_t> size = environment.files.FileSize(target);
    return payload && size && *size == payload->size();
}

// Started by a user, the window answers once more before the last step.
RunResult RenameIntoPlace(const InstallInfo& install, const Release& release, UpdateEnvironment& environment,
                          const std::string& temporary, const std::string& target, RunResult result)
{
    FileSystem& files = environment.files;
    StatusLines& lines = environment.lines;
    if (!install.StartedWithParam && environment.processPendingMessages) environment.processPendingMessages();
    if (!RetryWhileHeld(environment, "rename", temporary, [&] { return files.RenameFile(temporary, target); })) {
        // The new release stays in the temporary file; success is never claimed.
        FailOnLineThree(lines, texts::RenameFailed);
        result.outcome = Outcome::RenameFailed;
        return result;
    }
    if (!PayloadInPlace(environment, release, target)) {
        // Gone or cut short right after the rename: the updater is kept, as after a failed rename.
        if (environment.trail) environment.trail->Note("check", "the new executable is missing or has the wrong size");
        FailOnLineThree(lines, texts::RenameFailed);
        result.outcome = Outcome::RenameFailed;
        return result;
    }
    lines.Hide(Line::Three);
    lines.Write(Line::Four, texts::Success);
    result.outcome = Outcome::Replaced;
    return result;
}

}  // namespace

RunResult RunUpdate(const InstallInfo& install, const Release& release, UpdateEnvironment& environment)
{
    FileSystem& files = environment.files;
    StatusLines& lines = environment.lines;
    RunResult result;

    // An empty folder would put the paths below at the root of the current
    // drive: an installation that cannot be found is not installed.
    if (!IsInstalled(install.InstalledVersion) || install.InstallDir.empty()) {
        lines.MarkRed(Line::Two);
        lines.Write(Line::Two, texts::NotInstalled(release.programTitle));
        lines.Hide(Line::One);
        lines.Hide(Line::Three);
        lines.Hide(Line::Four);
        result.outcome = Outcome::NotInstalled;
        return result;
    }

    lines.Write(Line::One, texts::InstalledVersion(install.InstalledVersion, environment.decimalSeparator));
    // Every look at the folder from here on is made under the lock.
    if (environment.runLock && !TakeRunLock(environment)) {
        if (IsUpdateDue(release.newVersion, install.InstalledVersion))
            lines.Write(Line::Two, texts::Updating(release.newVersion, environment.decimalSeparator));
        else
            lines.Hide(Line::Two);
        FailOnLineThree(lines, texts::Busy(release.programTitle));
        result.outcome = Outcome::Busy;
        return result;
    }
    const std::string target = TargetPath(install.InstallDir, release.programExe);
    if (!IsUpdateDue(release.newVersion, install.InstalledVersion) && files.FileExists(target)) {
        lines.MarkRed(Line::Two);
        lines.Write(Line::Two, texts::AlreadyCurrent);
        lines.Hide(Line::Three);
        lines.Hide(Line::Four);
        result.outcome = Outcome::AlreadyCurrent;
        return result;
    }

    lines.Write(Line::Two, texts::Updating(release.newVersion, environment.decimalSeparator));
    if (environment.folderAdmitsChanges && !environment.folderAdmitsChanges()) {
        if (environment.trail)
            environment.trail->Note("refused", "with administrator rights: the folder is redirected or not the one named",
                                    install.InstallDir);
        FailOnLineThree(lines, texts::CannotWrite(install.InstallDir));
        result.outcome = Outcome::FolderRefused;
        return result;
    }
    const std::string temporary = TemporaryPath(install.InstallDir);
    // A run cut short between the delete and the rename leaves no executable and
    // the whole new release in TmpUp, the only whole Tervalon on the disk: it is
    // put in place as it is, never deleted to be written again.
    if (!files.FileExists(target) && HoldsThePayload(environment.resources, files, release, temporary)) {
        result.targetExe = target;
        return RenameIntoPlace(install, release, environment, temporary, target, result);
    }
    // Done is done: a run after a successful one (before Tervalon has written
    // its new version to the record) changes nothing and deletes nothing.
    if (files.FileExists(target) && AlreadyHoldsThePayload(environment.resources, files, release, target)) {
        result.targetExe = target;
        lines.Hide(Line::Three);
        lines.Write(Line::Four, texts::Success);
        result.outcome = Outcome::AlreadyInPlace;
        return result;
    }
    if (const FileResult removed = files.FileExists(temporary)
                                       ? RetryWhileHeld(environment, "delete", temporary,
                                                        [&] { return files.RemoveFile(temporary); })
                                       : FileResult(true);
        !removed) {
        if (AsksForAdministrator(removed, environment)) return NeedsAdministrator(result);
        FailOnLineThree(lines, texts::CannotWrite(install.InstallDir));
        result.outcome = Outcome::TemporaryNameBusy;
        return result;
    }
    if (const FileResult extracted = ExtractPayload(environment.resources, files, std::string(release.payloadType),
                                                    std::string(release.payloadName), temporary);
        !extracted) {
        if (AsksForAdministrator(extracted, environment)) return NeedsAdministrator(result);
        // A partial file would keep a full disk full, and fail every retry alike.
        files.RemoveFile(temporary);
        FailOnLineThree(lines, texts::ExtractionFailed);
        result.outcome = Outcome::ExtractionFailed;
        return result;
    }

    result.targetExe = target;
    const bool oldGone = install.StartedWithParam ? WaitAndDelete(environment, target)
                                                  : AskAndDelete(files, environment.asker, release, target);
    if (!oldGone) {
        files.RemoveFile(temporary);
        FailOnLineThree(lines, texts::CannotReplace);
        result.outcome = Outcome::Cancelled;
        return result;
    }
    return RenameIntoPlace(install, release, environment, temporary, target, result);
}

}  // namespace tervalon::update
