// The support log: one block per run in a small file of the user's temporary
// folder, so that support can see which file, which Windows error, which
// record and whether consent was asked, where nobody can look. Formatted here
// in memory, written by a sink at a few points only; nothing of the log ever
// changes or stops the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <initializer_list>

#include "update/status_lines.hpp"

namespace tervalon::update {

// What the run, the file system and the hand-back report as they go.
class Trail {
public:
    virtual ~Trail() = default;
    // A Windows call that failed on `path` with the error number GetLastError gave.
    virtual void FailedCall(std::string_view call, std::string_view path, std::uint32_t error) = 0;
    // An operation tried again: how often in all, for how long, and whether it got done.
    virtual void Retried(std::string_view operation, std::string_view path, int tries,
                         std::chrono::milliseconds waited, bool done) = 0;
    // A fact under a topic ("consent", "hand-back", ...), written as it is,
    // followed by `path` in double quotes when there is one.
    virtual void Note(std::string_view topic, std::string_view text, std::string_view path = {}) = 0;
    // The process may end now: what was told is to be kept.
    virtual void Flush() {}
};

// The local time with its offset from UTC, to the second.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int minutesFromUtc = 0;
};

class TimeSource {
public:
    virtual ~TimeSource() = default;
    virtual LocalTime Now() = 0;
};

// The system's own words for a Windows error number.
class ErrorTexts {
public:
    virtual ~ErrorTexts() = default;
    virtual std::string Message(std::uint32_t error) = 0;
};

// Where the text goes; every failure there is the sink's own and is ignored.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Append(std::string_view text) = 0;
};

// "2026-12-13 05:01:02 +02:00"
std::string FormatLocalTime(const LocalTime& time);

// What a run says first about itself.
struct RunHeading {
    std::string_view updaterVersion;  // the version of this updater
    std::string_view release;         // the version of Tervalon it carries
    std::string_view mode;            // "parameter", "standalone", "elevated copy"
    std::string_view commandLine;     // raw, as Windows gave it
    std::string_view ownPath;
    std::uint32_t processId = 0;
};

// One run's block, formatted in memory. Every line is "topic: text" after a
// heading line; paths and texts stay byte for byte (UTF-8). A failed call
// repeated at once (a delete retried while a program holds the file) is one
// line with its count.
class SupportLog final : public Trail {
public:
    SupportLog(TimeSource& time, ErrorTexts& errors);

    void Start(const RunHeading& heading);
    // The installation record read: its path, real or the VirtualStore copy, and its raw CALE and VER.
    void Record(std::string_view path, bool virtualStore, std::string_view cale, std::string_view ver);
    // The installation folder the run works in, and its drive's type.
    void Installation(std::string_view folder, std::string_view driveType);
    void LineWritten(Line line, std::string_view text);
    void LineRed(Line line);
    void LineHidden(Line line);

    void FailedCall(std::string_view call, std::string_view path, std::uint32_t error) override;
    void Retried(std::string_view operation, std::string_view path, int tries, std::chrono::milliseconds waited,
                 bool done) override;
    void Note(std::string_view topic, std::string_view text, std::string_view path = {}) override;
    // "topic: text <number>"
    void Note(std::string_view topic, std::string_view text, std::uint32_t number);

    // The lines since the last call: the first time under the run's heading,
    // later under a heading that says the same process goes on. Empty when
    // nothing is new.
    std::string TakePending();
    // TakePending into `sink`, when there is anything.
    void WriteTo(LogSink& sink);
    // Where Flush writes; none: Flush keeps everything pending.
    void SetSink(LogSink* sink) { sink_ = sink; }
    void Flush() override;

private:
    // Adds one line made of `parts`; a failed call keeps its place for a repeat.
    void Add(std::initializer_list<std::string_view> parts, bool failedCall = false);
    TimeSource& time_;
    ErrorTexts& errors_;
    LogSink* sink_ = nullptr;
    std::string heading_;
    std::uint32_t processId_ = 0;
    bool started_ = false;
    bool headingWritten_ = false;
    std::string pending_;            // the lines since the last take, each ended by CR LF
    std::size_t lastFailure_ = 0;    // where the last line starts, when it is a failed call
    std::size_t lastFailureSize_ = 0;  // its length without a count and the line end; 0: none
    std::uint32_t lastFailureCount_ = 0;
};

// Reports each status line's write, red mark and hiding to the log, and passes them on.
class TrailedLines final : public StatusLines {
public:
    TrailedLines(StatusLines& lines, SupportLog& log) : lines_(lines), log_(log) {}
    void Write(Line line, std::string_view text) override;
    void MarkRed(Line line) override;
    void Hide(Line line) override;

private:
    StatusLines& lines_;
    SupportLog& log_;
};

// ---- The file's bound -------------------------------------------------------------

// The log never grows past this: older blocks are dropped, the newest kept whole.
inline constexpr std::size_t SupportLogLimit = 256 * 1024;

// The log file once opened, addressed by offset; every operation may fail.
class LogFile {
public:
    virtual ~LogFile() = default;
    virtual std::optional<std::uint64_t> Size() = 0;
    // Reads exactly `into.size()` bytes from `offset`.
    virtual bool ReadAt(std::uint64_t offset, std::span<char> into) = 0;
    virtual bool WriteAt(std::uint64_t offset, std::string_view bytes) = 0;
    // Ends the file at `size`.
    virtual bool EndAt(std::uint64_t size) = 0;
};

// Of the bytes `tail`, which follow one byte of the file that came before it,
// the part from the first heading at the start of a line on: whole blocks.
std::string_view WholeBlocks(std::string_view tailAfterOneByte);

// Adds `text` to the log within `limit` bytes: appended when it fits; else
// the newest whole blocks that leave room for it are moved to the start,
// `text` follows and the file ends there. A text larger than the limit keeps
// its first `limit` bytes alone. False when any step failed (then the file
// may hold less, never more than the limit).
bool AppendBounded(LogFile& file, std::string_view text, std::size_t limit = SupportLogLimit);

}  // namespace tervalon::update
