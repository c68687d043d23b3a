#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "fakes.hpp"
#include "update/update_run.hpp"

using namespace tervalon;
using namespace tervalon::testing;
using update::Outcome;

namespace {

const std::string Payload = std::string("MZ\0\x90 new Tervalon 1.0098\r\n\x1a", 27);
const std::string OldExe = "MZ old Tervalon 1.0097";
const update::Release Release{10098, "Tervalon", "Tervalon.exe", "AF", "UpGrade"};
const std::string Dir = "C:\\Tervalon";
const std::string Target = Dir + "\\Tervalon.exe";
const std::string Temporary = Dir + "\\TmpUp";

// One update run over fakes: an installation of Tervalon 1.0097 in C:\Tervalon.
class UpdateRunTest : public ::testing::Test {
public:
    FakeFileSystem files;
    FakeResources resources;
    RecordingLines lines;
    ScriptedAsker asker;
    FakeClock clock;
    int pendingMessageRounds = 0;
    std::vector<std::string> logAtPendingMessages;
    update::InstallInfo install{"C:\\windows", false, Dir, 10097};

    UpdateRunTest()
    {
        resources.byName["AF/UPGRADE"] = Payload;
        files.files[Target] = FakeFile{OldExe};
    }

    update::RunResult Run(update::RunLock* lock = nullptr)
    {
        update::UpdateEnvironment environment{files, resources, lines, asker,
                                              [this] {
                                                  ++pendingMessageRounds;
                                                  logAtPendingMessages = files.log;
                                              },
                                              clock};
        environment.runLock = lock;
        return update::RunUpdate(install, Release, environment);
    }

    void ExpectLines(std::initializer_list<LineState> expected)
    {
        int line = 1;
        for (const LineState& want : expected) {
            SCOPED_TRACE("line " + std::to_string(line));
            EXPECT_EQ(lines[line].hidden, want.hidden);
            if (!want.hidden) {
                EXPECT_EQ(lines[line].text, want.text);
                EXPECT_EQ(lines[line].red, want.red);
            }
            ++line;
        }
    }
};

const LineState Hidden{"", false, true};
const LineState InstalledLine{"Aveti instalata versiunea 1.0097"};
const LineState UpdatingLine{"Actualizam programul la versiunea 1.0098"};
const LineState SuccessLine{"Actualizare incheiata cu succes!"};

TEST_F(UpdateRunTest, NotInstalledAtOrBelowVersionOne)
{
    for (VersionValue installed : {VersionValue{0}, VersionValue{10000}}) {
        lines = {};
        install.InstalledVersion = installed;
        const auto result = Run();
        EXPECT_EQ(result.outcome, Outcome::NotInstalled);
        EXPECT_TRUE(result.targetExe.empty());
        ExpectLines({Hidden, {"Programul Tervalon nu este instalat!", true}, Hidden, Hidden});
    }
    EXPECT_TRUE(files.log.empty());  // nothing on disk is touched
    install.InstalledVersion = 10001;
    EXPECT_NE(Run().outcome, Outcome::NotInstalled);
}

TEST_F(UpdateRunTest, AnInstallationFolderThatCannotBeFoundIsNotInstalled)
{
    // An empty CALE (or "\") with a readable VER, in either mode: the paths
    // would name the root of the current drive, so nothing is written there.
    files.files["\\Tervalon.exe"] = FakeFile{OldExe};
    for (bool startedByTervalon : {false, true}) {
        lines = {};
        install = {"C:\\windows", startedByTervalon, "", 10097};
        const auto result = Run();
        EXPECT_EQ(result.outcome, Outcome::NotInstalled);
        EXPECT_TRUE(result.targetExe.empty());
        ExpectLines({Hidden, {"Programul Tervalon nu este instalat!", true}, Hidden, Hidden});
    }
    EXPECT_TRUE(files.log.empty());
}

TEST_F(UpdateRunTest, AlreadyCurrentWhenTheInstalledVersionIsNotLower)
{
    for (VersionValue installed : {VersionValue{10098}, VersionValue{10099}}) {
        lines = {};
        install.InstalledVersion = installed;
        const auto result = Run();
        EXPECT_EQ(result.outcome, Outcome::AlreadyCurrent);
        EXPECT_TRUE(result.targetExe.empty());
        ExpectLines({{"Aveti instalata versiunea " + FormatVersion(installed)},
                     {"Aveti deja ultima versiune!", true}, Hidden, Hidden});
    }
    EXPECT_EQ(files.files.at(Target).bytes, OldExe);
    EXPECT_EQ(files.files.count(Temporary), 0u);
}

TEST_F(UpdateRunTest, CurrentVersionWithoutItsExecutableIsInstalledAgain)
{
    install.InstalledVersion = 10099;  // above the offered one
    files.files.clear();
    files.folders.insert(Target + "x");  // unrelated folder
    const auto result = Run();
    EXPECT_EQ(result.outcome, Outcome::Replaced);
    ExpectLines({{"Aveti instalata versiunea 1.0099"}, UpdatingLine, Hidden, SuccessLine});
    EXPECT_EQ(files.files.at(Target).bytes, Payload);
}

TEST_F(UpdateRunTest, ReplacesTheExecutableByteForByte)
{
    for (bool startedByTervalon : {false, true}) {
        SCOPED_TRACE(startedByTervalon ? "started by Tervalon" : "started by a user");
        files.files = {{Target, FakeFile{OldExe, 0x21}}};  // read-only too: attributes are reset
        lines = {};
        install.StartedWithParam = startedByTervalon;
        const auto result = Run();
        EXPECT_EQ(result.outcome, Outcome::Replaced);
        EXPECT_EQ(result.targetExe, Target);
        ExpectLines({InstalledLine, UpdatingLine, Hidden, SuccessLine});
        ASSERT_EQ(files.files.size(), 1u);
        EXPECT_EQ(files.files.at(Target).bytes, Payload);
        EXPECT_TRUE(asker.asked.empty());
    }
}

TEST_F(UpdateRunTest, PendingMessagesAreHandledOnceBeforeTheRenameWhenStartedByAUser)
{
    Run();
    EXPECT_EQ(pendingMessageRounds, 1);
    ASSERT_FALSE(logAtPendingMessages.empty());
    EXPECT_EQ(logAtPendingMessages.back(), "delete " + Target);

    pendingMessageRounds = 0;
    files.files = {{Target, FakeFile{OldExe}}};
    install.StartedWithParam = true;
    Run();
    EXPECT_EQ(pendingMessageRounds, 0);
}

TEST_F(UpdateRunTest, AnOldTemporaryFileIsDeletedFirst)
{
    files.files[Temporary] = FakeFile{"half a payload"};
    EXPECT_EQ(Run().outcome, Outcome::Replaced);
    EXPECT_EQ(files.files.count(Temporary), 0u);
    EXPECT_EQ(files.files.at(Target).bytes, Payload);
}

// A run cut short after the delete left only TmpUp: when it is the whole new
// release it is renamed as it is, never deleted first; anything else in TmpUp,
// or an executable still in place, takes the ordinary road.
TEST_F(UpdateRunTest, AWholeReleaseLeftInTmpUpIsPutInPlaceWithoutBeingWrittenAgain)
{
    struct Case {
        const char* why;
        std::map<std::string, FakeFile> before;
        bool writtenAgain;
    };
    const Case cases[] = {
        {"only TmpUp, whole", {{Temporary, FakeFile{Payload}}}, false},
        {"only TmpUp, one byte short", {{Temporary, FakeFile{Payload.substr(1)}}}, true},
        {"only TmpUp, same size but other bytes", {{Temporary, FakeFile{std::string(Payload.size(), 'x')}}}, true},
        {"TmpUp whole, old executable still there", {{Temporary, FakeFile{Payload}}, {Target, FakeFile{OldExe}}}, true},
    };
    for (const Case& c : cases) {
        for (bool startedByTervalon : {false, true}) {
            SCOPED_TRACE(std::string(c.why) + (startedByTervalon ? ", by Tervalon" : ", by a user"));
            files.files = c.before;
            files.log.clear();
            lines = {};
            pendingMessageRounds = 0;
            install.StartedWithParam = startedByTervalon;
            const auto result = Run();
            EXPECT_EQ(result.outcome, Outcome::Replaced);
            EXPECT_EQ(result.targetExe, Target);
            ExpectLines({InstalledLine, UpdatingLine, Hidden, SuccessLine});
            ASSERT_EQ(files.files.size(), 1u);
            EXPECT_EQ(files.files.at(Target).bytes, Payload);
            const bool written = std::find(files.log.begin(), files.log.end(), "write " + Temporary) != files.log.end();
            EXPECT_EQ(written, c.writtenAgain);
            EXPECT_EQ(pendingMessageRounds, startedByTervalon ? 0 : 1);
        }
    }
}

TEST_F(UpdateRunTest, TemporaryNameBusy)
{
    struct Case {
        const char* why;
        std::string installDir;
        FakeFile temporary;
        std::string shown;
    };
    const Case cases[] = {
        {"read-only", Dir, FakeFile{"old", 0x01}, "Nu pot scrie in C:\\Tervalon!"},
        {"held open", Dir, FakeFile{"old", 0x20, -1}, "Nu pot scrie in C:\\Tervalon!"},
        {"a drive root", "C:", FakeFile{"old", 0x01}, "Nu pot scrie in C:!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        install.InstallDir = c.installDir;
        files.files = {{update::TemporaryPath(c.installDir), c.temporary}, {Target, FakeFile{OldExe}}};
        files.log.clear();
        lines = {};
        const auto result = Run();
        EXPECT_EQ(result.outcome, Outcome::TemporaryNameBusy);
        EXPECT_TRUE(result.targetExe.empty());
        ExpectLines({InstalledLine, UpdatingLine, {c.shown, true}, Hidden});
        EXPECT_EQ(files.files.at(update::TemporaryPath(c.installDir)).bytes, "old");
        // No attribute reset is tried on the temporary file.
        for (const std::string& step : files.log) EXPECT_EQ(step.rfind("reset", 0), std::string::npos) << step;
    }
    EXPECT_EQ(update::TemporaryPath("C:"), "C:\\TmpUp");
    EXPECT_EQ(update::TargetPath("C:", "Tervalon.exe"), "C:\\Tervalon.exe");
}

TEST_F(UpdateRunTest, ExtractionFailures)
{
    struct Case {
        const char* why;
        std::function<void(UpdateRunTest&)> arrange;
        std::optional<std::string> leftAtTemporary;
    };
    const Case cases[] = {
        {"no payload resource", [](UpdateRunTest& t) { t.resources.byName.clear(); }, std::nullopt},
        {"cannot create the file", [](UpdateRunTest& t) { t.files.createFails = true; }, std::nullopt},
        {"a folder named TmpUp", [](UpdateRunTest& t) { t.files.folders.insert(Temporary); }, std::nullopt},
        // A full disk: the partial file is deleted so that it does not keep the disk full.
        {"short write", [](UpdateRunTest& t) { t.files.shortWriteAt = 5; }, std::nullopt},
        {"short write, partial file held", [](UpdateRunTest& t) {
             t.files.shortWriteAt = 5;
             t.files.lockWritten = true;
         }, Payload.substr(0, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        files = {};
        files.files[Target] = FakeFile{OldExe};
        resources.byName["AF/UPGRADE"] = Payload;
        lines = {};
        c.arrange(*this);
        const auto result = Run();
        EXPECT_EQ(result.outcome, Outcome::ExtractionFailed);
        EXPECT_TRUE(result.targetExe.empty());
        ExpectLines({InstalledLine, UpdatingLine, {"Eroare la extragere fisiere!", true}, Hidden});
        EXPECT_EQ(files.files.at(Target).bytes, OldExe);
        if (c.leftAtTemporary) {
            EXPECT_EQ(files.files.at(Temporary).bytes, *c.leftAtTemporary);  // a failed delete is ignored
        } else {
            EXPECT_EQ(files.files.count(Temporary), 0u);
        }
    }
}

TEST_F(UpdateRunTest, ExtractPayloadLooksTheResourceUpByTypeAndName)
{
    EXPECT_TRUE(update::ExtractPayload(resources, files, "AF", "UpGrade", "C:\\x\\TmpUp"));
    EXPECT_EQ(files.files.at("C:\\x\\TmpUp").bytes, Payload);
    EXPECT_FALSE(update::ExtractPayload(resources, files, "AG", "UpGrade", "C:\\x\\Other"));
    EXPECT_EQ(files.files.count("C:\\x\\Other"), 0u);
    resources.byName["AF/EMPTY"] = "";
    EXPECT_TRUE(update::ExtractPayload(resources, files, "AF", "Empty", "C:\\x\\Empty"));
    EXPECT_EQ(files.files.at("C:\\x\\Empty").bytes, "");
}

TEST_F(UpdateRunTest, StandaloneAsksToCloseTervalonUntilItsExecutableGoes)
{
    files.files[Target].lockedForDeletes = -1;  // Tervalon is running
    asker.answers = {1, 1, 1};
    asker.onAsk = [this](std::size_t call) {
        if (call == 2) files.files[Target].lockedForDeletes = 0;  // closed before the second OK
    };
    const auto result = Run();
    EXPECT_EQ(result.outcome, Outcome::Replaced);
    ASSERT_EQ(asker.asked.size(), 2u);  // OK while it still ran brought the question back
    for (const AskedMessage& message : asker.asked) {
        EXPECT_EQ(message.title, "Actualizare Tervalon");
        EXPECT_EQ(message.text, " Inchideti mai intai programul Tervalon!");
        EXPECT_EQ(message.kind, 0);
        EXPECT_EQ(message.buttons, 0x000C);
    }
    ExpectLines({InstalledLine, UpdatingLine, Hidden, SuccessLine});
    EXPECT_EQ(files.files.at(Target).bytes, Payload);
}

TEST_F(UpdateRunTest, StandaloneCancelKeepsTheOldExecutableAndRemovesTheTemporaryFile)
{
    files.files[Target].lockedForDeletes = -1;
    asker.answers = {1, 2};
    const auto result = Run();
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_EQ(result.targetExe, Target);
    EXPECT_EQ(asker.asked.size(), 2u);
    ExpectLines({InstalledLine, UpdatingLine, {"Nu pot modifica vechiul executabil!", true}, Hidden});
    EXPECT_EQ(files.files.at(Target).bytes, OldExe);
    EXPECT_EQ(files.files.count(Temporary), 0u);
    EXPECT_EQ(pendingMessageRounds, 0);
}

TEST_F(UpdateRunTest, StandaloneAttributeResetFailureSkipsTheDelete)
{
    files.resetError = 5;  // access denied
    asker.answers = {2};
    EXPECT_EQ(Run().outcome, Outcome::Cancelled);
    for (const std::string& step : files.log) EXPECT_NE(step, "delete " + Target);
    EXPECT_EQ(asker.asked.size(), 1u);
}

TEST_F(UpdateRunTest, StartedByTervalonWaitsWhileItsExecutableIsStillHeld)
{
    install.StartedWithParam = true;
    files.files[Target].lockedForDeletes = 30;  // Tervalon takes three seconds to exit
    const auto result = Run();
    EXPECT_EQ(result.outcome, Outcome::Replaced);
    EXPECT_TRUE(asker.asked.empty());
    EXPECT_EQ(clock.sleeps.size(), 30u);
    for (auto pause : clock.sleeps) EXPECT_EQ(pause, update::DeleteRetryPause);
    // The task-bar window answers before every pause.
    EXPECT_EQ(pendingMessageRounds, 30);
    EXPECT_EQ(files.files.at(Target).bytes, Payload);
}

TEST_F(UpdateRunTest, StartedByTervalonGivesUpAfterTheWaitLimit)
{
    install.StartedWithParam = true;
    files.files[Target].lockedForDeletes = -1;  // never let go
    const auto result = Run();
    EXPECT_EQ(result.outcome, Outcome::Cancelled);
    EXPECT_GE(clock.now, update::DeleteWaitLimit);
    EXPECT_LT(clock.now, update::DeleteWaitLimit + 2 * update::DeleteRetryPause);
    ExpectLines({InstalledLine, UpdatingLine, {"Nu pot modifica vechiul executabil!", true}, Hidden});
    EXPECT_EQ(files.files.at(Target).bytes, OldExe);
    EXPECT_EQ(files.files.count(Temporary), 0u);
}

TEST_F(UpdateRunTest, AFailedRenameIsReportedAndKeepsTheNewRelease)
{
    for (bool startedByTervalon : {false, true}) {
        files = {};
        files.files[Target] = FakeFile{OldExe};
        files.renameFails = true;
        lines = {};
        install.StartedWithParam = startedByTervalon;
        const auto result = Run();
        EXPECT_EQ(result.outcome, Outcome::RenameFailed);
        EXPECT_EQ(result.targetExe, Target);
        ExpectLines({InstalledLine, UpdatingLine, {"Eroare la inlocuirea executabilului!", true}, Hidden});
        EXPECT_EQ(files.files.at(Temporary).bytes, Payload);
    }
}

// A scanner takes the new executable away, or something cuts it short, right
// after the rename: success is not claimed, and the outcome keeps the updater.
TEST_F(UpdateRunTest, AnExecutableGoneOrCutShortRightAfterTheRenameIsReported)
{
    const struct {
        const char* what;
        std::function<void(std::map<std::string, FakeFile>&)> after;
        bool replaced;
    } cases[] = {
        {"left alone", [](auto&) {}, true},
        {"quarantined", [](auto& disk) { disk.erase(Target); }, false},
        {"cut short", [](auto& disk) { disk[Target].bytes.pop_back(); }, false},
        {"one byte more", [](auto& disk) { disk[Target].bytes += 'x'; }, false},
    };
    for (const auto& c : cases) {
        for (bool startedByTervalon : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (startedByTervalon ? ", started by Tervalon" : ", by a user"));
            files = {};
            files.files[Target] = FakeFile{OldExe};
            files.beforeSize = [&](const std::string& path) {
                if (path == Target) c.after(files.files);
            };
            lines = {};
            install.StartedWithParam = startedByTervalon;
            const auto result = Run();
            EXPECT_EQ(result.targetExe, Target);
            if (c.replaced) {
                EXPECT_EQ(result.outcome, Outcome::Replaced);
                ExpectLines({InstalledLine, UpdatingLine, Hidden, SuccessLine});
            } else {
                EXPECT_EQ(result.outcome, Outcome::RenameFailed);
                ExpectLines({InstalledLine, UpdatingLine, {"Eroare la inlocuirea executabilului!", true}, Hidden});
            }
        }
    }
}

// The two places where another program (a virus scanner, an indexer) may hold
// a file for a moment: TmpUp as it is renamed into place, and a TmpUp left by
// an earlier run as it is removed. Each keeps its report of today when the file
// never comes free.
struct HeldPlace {
    const char* name;
    std::string operation;  // as the fake scripts and logs it
    bool staleTemporary;
    Outcome whenNeverFree;
    std::string lineThree;
};
const HeldPlace HeldPlaces[] = {
    {"rename of TmpUp into place", "rename " + Temporary, false, Outcome::RenameFailed,
     "Eroare la inlocuirea executabilului!"},
    {"removal of a stale TmpUp", "delete " + Temporary, true, Outcome::TemporaryNameBusy,
     "Nu pot scrie in C:\\Tervalon!"},
};

class HeldFileTest : public UpdateRunTest {
public:
    // A fresh installation with the place's file failing `times` times for `why`.
    void Arrange(const HeldPlace& place, bool startedByTervalon, int times, update::FileFailure why)
    {
        files = {};
        files.files[Target] = FakeFile{OldExe};
        if (place.staleTemporary) files.files[Temporary] = FakeFile{"half a payload"};
        files.scripted[place.operation] = {times, why};
        clock = {};
        lines = {};
        pendingMessageRounds = 0;
        install.StartedWithParam = startedByTervalon;
    }
    std::size_t Tries(const HeldPlace& place) const
    {
        return static_cast<std::size_t>(std::count_if(files.log.begin(), files.log.end(), [&](const std::string& step) {
            return step.rfind(place.operation, 0) == 0;
        }));
    }
};

TEST_F(HeldFileTest, AFileHeldForAMomentIsTriedAgainUntilItIsFree)
{
    // 100 failures: the last try comes at the very end of the wait.
    const int lastTry = static_cast<int>(update::HeldWaitLimit / update::HeldRetryPause);
    for (const HeldPlace& place : HeldPlaces) {
        for (const int held : {1, 3, lastTry}) {
            for (const bool startedByTervalon : {false, true}) {
                SCOPED_TRACE(std::string(place.name) + ", held for " + std::to_string(held) + " tries, " +
                             (startedByTervalon ? "started by Tervalon" : "started by a user"));
                Arrange(place, startedByTervalon, held, update::FileFailure::Held);
                const auto result = Run();
                EXPECT_EQ(result.outcome, Outcome::Replaced);
                ExpectLines({InstalledLine, UpdatingLine, Hidden, SuccessLine});
                EXPECT_EQ(files.files.at(Target).bytes, Payload);
                EXPECT_EQ(files.files.count(Temporary), 0u);
                EXPECT_EQ(Tries(place), static_cast<std::size_t>(held) + 1);
                ASSERT_EQ(clock.sleeps.size(), static_cast<std::size_t>(held));
                for (auto pause : clock.sleeps) EXPECT_EQ(pause, update::HeldRetryPause);
                // The window answers between tries in both modes; started by a
                // user, once more before the rename as always.
                EXPECT_EQ(pendingMessageRounds, held + (startedByTervalon ? 0 : 1));
            }
        }
    }
}

TEST_F(HeldFileTest, AFileThatNeverComesFreeIsReportedOnceTheWaitIsOver)
{
    using std::chrono::milliseconds;
    for (const HeldPlace& place : HeldPlaces) {
        for (const milliseconds tryTakes : {milliseconds{0}, milliseconds{700}}) {
            for (const bool startedByTervalon : {false, true}) {
                SCOPED_TRACE(std::string(place.name) + ", each try taking " + std::to_string(tryTakes.count()) +
                             " ms, " + (startedByTervalon ? "started by Tervalon" : "started by a user"));
                Arrange(place, startedByTervalon, -1, update::FileFailure::Held);
                files.whileTrying = [&] {
                    clock.now += tryTakes;
                    if (clock.now > 3 * update::HeldWaitLimit) throw std::runtime_error("still trying after 30 s");
                };
                const auto result = Run();
                EXPECT_EQ(result.outcome, place.whenNeverFree);
                ExpectLines({InstalledLine, UpdatingLine, {place.lineThree, true}, Hidden});
                if (place.staleTemporary) {
                    EXPECT_EQ(files.files.at(Temporary).bytes, "half a payload");
                    EXPECT_EQ(files.files.at(Target).bytes, OldExe);
                    EXPECT_TRUE(result.targetExe.empty());
                } else {
                    // The old executable is gone; the new release is kept for the next run.
                    EXPECT_EQ(files.files.at(Temporary).bytes, Payload);
                    EXPECT_EQ(files.files.count(Target), 0u);
                    EXPECT_EQ(result.targetExe, Target);
                }
                // It waited for the whole bound, and never slept past it.
                milliseconds slept{0};
                for (auto pause : clock.sleeps) slept += pause;
                EXPECT_LE(slept, update::HeldWaitLimit);
                EXPECT_LE(clock.now, update::HeldWaitLimit + tryTakes);  // the last try may end after it
                EXPECT_GT(clock.now + update::HeldRetryPause, update::HeldWaitLimit);
                EXPECT_EQ(Tries(place), clock.sleeps.size() + 1);
            }
        }
    }
}

TEST_F(HeldFileTest, AFailureThatDoesNotPassByItselfIsReportedAtOnce)
{
    for (const HeldPlace& place : HeldPlaces) {
        for (const auto why : {update::FileFailure::Denied, update::FileFailure::Other}) {
            for (const bool startedByTervalon : {false, true}) {
                SCOPED_TRACE(std::string(place.name) + (why == update::FileFailure::Denied ? ", denied" : ", other") +
                             (startedByTervalon ? ", started by Tervalon" : ", started by a user"));
                // Only the first try fails: a second one would succeed.
                Arrange(place, startedByTervalon, 1, why);
                const auto result = Run();
                EXPECT_EQ(result.outcome, place.whenNeverFree);
                ExpectLines({InstalledLine, UpdatingLine, {place.lineThree, true}, Hidden});
                EXPECT_EQ(Tries(place), 1u);
                EXPECT_TRUE(clock.sleeps.empty());
            }
        }
    }
}

// ---- Two runs on one installation -----------------------------------------------------

// The other run holds the installation's lock. Held for the whole wait, this
// run writes nothing and says why; let go before the end of the wait, or
// abandoned by a run that was killed, this run goes on and looks at the folder
// only then, finding what the other run left.
TEST_F(UpdateRunTest, AnotherRunOnTheInstallationIsWaitedForWithinTheBound)
{
    const int triesInTheWait = static_cast<int>(update::RunLockWaitLimit / update::RunLockRetryPause);
    struct Case {
        const char* name;
        int takenTries;  // < 0: for ever
        bool abandoned;
        bool otherRunReplaced;  // what the other run left: the payload in place, or nothing changed
        Outcome outcome;
    };
    const Case cases[] = {
        {"free at once", 0, false, false, Outcome::Replaced},
        {"abandoned by a killed run", 0, true, false, Outcome::Replaced},
        {"held a moment, then abandoned", 5, true, false, Outcome::Replaced},
        {"let go after replacing the executable", 30, false, true, Outcome::AlreadyInPlace},
        {"let go at the very end of the wait", triesInTheWait, false, true, Outcome::AlreadyInPlace},
        {"held for the whole wait", -1, false, false, Outcome::Busy},
    };
    for (const Case& c : cases) {
        for (const bool startedByTervalon : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (startedByTervalon ? ", started by Tervalon" : ", started by a user"));
            files = {};
            files.files[Target] = FakeFile{OldExe};
            lines = {};
            clock = {};
            pendingMessageRounds = 0;
            install.StartedWithParam = startedByTervalon;
            FakeRunLock lock;
            lock.takenTries = c.takenTries;
            lock.abandoned = c.abandoned;
            if (c.otherRunReplaced) lock.otherRunEnds = [this] { files.files[Target] = FakeFile{Payload}; };

            const auto result = Run(&lock);

            EXPECT_EQ(result.outcome, c.outcome);
            EXPECT_EQ(files.files.at(Target).bytes, c.outcome == Outcome::Busy ? OldExe : Payload);
            EXPECT_EQ(files.files.count(Temporary), 0u);
            const int waited = c.takenTries < 0 ? triesInTheWait : c.takenTries;
            EXPECT_EQ(clock.sleeps.size(), static_cast<std::size_t>(waited));
            for (auto pause : clock.sleeps) EXPECT_EQ(pause, update::RunLockRetryPause);
            // The task-bar window answers before every pause (started by a user, once more before the rename).
            EXPECT_EQ(pendingMessageRounds, waited + (!startedByTervalon && c.outcome == Outcome::Replaced ? 1 : 0));
            if (c.outcome == Outcome::Busy) {
                EXPECT_EQ(clock.now, update::RunLockWaitLimit);
                EXPECT_TRUE(files.log.empty()) << files.log.front();  // nothing touched, not even compared
                EXPECT_TRUE(result.targetExe.empty());
                ExpectLines({InstalledLine, UpdatingLine,
                             {"O alta actualizare a programului Tervalon este in curs!", true}, Hidden});
            } else {
                EXPECT_EQ(result.targetExe, Target);
                ExpectLines({InstalledLine, UpdatingLine, Hidden, SuccessLine});
                const bool written = std::find(files.log.begin(), files.log.end(), "write " + Temporary) != files.log.end();
                EXPECT_EQ(written, c.outcome == Outcome::Replaced);
            }
        }
    }
}

TEST_F(UpdateRunTest, BusyWithoutAnUpdateDueSaysNothingOfAnUpdate)
{
    install.InstalledVersion = 10098;
    FakeRunLock lock;
    lock.takenTries = -1;
    const auto result = Run(&lock);
    EXPECT_EQ(result.outcome, Outcome::Busy);
    ExpectLines({{"Aveti instalata versiunea 1.0098"}, Hidden,
                 {"O alta actualizare a programului Tervalon este in curs!", true}, Hidden});
    EXPECT_TRUE(files.log.empty());
}

TEST_F(UpdateRunTest, NotInstalledNeverWaitsForTheLock)
{
    install.InstalledVersion = 10000;
    FakeRunLock lock;
    lock.takenTries = -1;
    EXPECT_EQ(Run(&lock).outcome, Outcome::NotInstalled);
    EXPECT_EQ(lock.tries, 0);
    EXPECT_TRUE(clock.sleeps.empty());
}

// ---- Done is done ----------------------------------------------------------------------

// Tervalon.exe already holds exactly the payload (a run before this one put it
// there, and Tervalon has not yet written its new version to the record): the
// run changes nothing and reports success. Anything else in it is replaced.
TEST_F(UpdateRunTest, AnExecutableThatAlreadyHoldsThePayloadIsLeftAsItIs)
{
    std::string sameSizeOtherBytes = Payload;
    sameSizeOtherBytes.back() = 'x';
    struct Case {
        const char* name;
        std::string inPlace;
        bool running;  // held for deletes, as a running program holds its executable
        Outcome outcome;
    };
    const Case cases[] = {
        {"the payload", Payload, false, Outcome::AlreadyInPlace},
        {"the payload, running", Payload, true, Outcome::AlreadyInPlace},
        {"same size, other bytes", sameSizeOtherBytes, false, Outcome::Replaced},
        {"one byte short", Payload.substr(0, Payload.size() - 1), false, Outcome::Replaced},
        {"one byte more", Payload + "x", false, Outcome::Replaced},
        {"empty", "", false, Outcome::Replaced},
    };
    for (const Case& c : cases) {
        for (const bool startedByTervalon : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (startedByTervalon ? ", started by Tervalon" : ", started by a user"));
            files = {};
            files.files[Target] = FakeFile{c.inPlace, 0x20, c.running ? -1 : 0};
            files.files[Temporary] = FakeFile{"left over"};
            lines = {};
            install.StartedWithParam = startedByTervalon;
            const auto result = Run();
            EXPECT_EQ(result.outcome, c.outcome);
            EXPECT_EQ(result.targetExe, Target);  // OK starts Tervalon as after any success
            ExpectLines({InstalledLine, UpdatingLine, Hidden, SuccessLine});
            EXPECT_EQ(files.files.at(Target).bytes, Payload);
            if (c.outcome == Outcome::AlreadyInPlace) {
                // Compared read only, and nothing else: not even the stale TmpUp goes.
                EXPECT_EQ(files.log, std::vector<std::string>{"read-compare " + Target});
                EXPECT_EQ(files.files.at(Temporary).bytes, "left over");
                EXPECT_TRUE(asker.asked.empty());
            } else {
                EXPECT_EQ(files.files.count(Temporary), 0u);
            }
        }
    }
}

}  // namespace
