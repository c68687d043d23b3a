#include "update/support_log.hpp"

namespace tervalon::update {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view HeadingMark = "=== ";

void AppendNumber(std::string& out, long long value, int digits = 1)
{
    if (value < 0) {
        out += '-';
        value = -value;
    }
    char buffer[24];
    int length = 0;
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 || length < digits);
    while (length > 0) out += buffer[--length];
}

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append("\"").append(text).append("\"");
    return quoted;
}

std::string LineLabel(Line line)
{
    std::string label("line ");
    AppendNumber(label, static_cast<int>(line));
    return label;
}

std::string Heading(const LocalTime& time, std::uint32_t processId, bool continued)
{
    std::string heading(HeadingMark);
    heading.append(FormatLocalTime(time)).append(", process ");
    AppendNumber(heading, processId);
    if (continued) heading.append(", continued");
    heading.append(" ===");
    return heading;
}

}  // namespace

std::string FormatLocalTime(const LocalTime& time)
{
    std::string text;
    AppendNumber(text, time.year, 4);
    text += '-';
    AppendNumber(text, time.month, 2);
    text += '-';
    AppendNumber(text, time.day, 2);
    text += ' ';
    AppendNumber(text, time.hour, 2);
    text += ':';
    AppendNumber(text, time.minute, 2);
    text += ':';
    AppendNumber(text, time.second, 2);
    text += time.minutesFromUtc < 0 ? " -" : " +";
    const int offset = time.minutesFromUtc < 0 ? -time.minutesFromUtc : time.minutesFromUtc;
    AppendNumber(text, offset / 60, 2);
    text += ':';
    AppendNumber(text, offset % 60, 2);
    return text;
}

SupportLog::SupportLog(TimeSource& time, ErrorTexts& errors) : time_(time), errors_(errors) {}

void SupportLog::Add(std::string line)
{
    pending_.push_back(std::move(line));
    lastFailure_.clear();
}

void SupportLog::Start(const RunHeading& heading)
{
    processId_ = heading.processId;
    heading_ = Heading(time_.Now(), processId_, false);
    started_ = true;
    std::string updater("updater: ");
    updater.append(heading.updaterVersion).append(", carries Tervalon ").append(heading.release);
    Add(std::move(updater));
    Note("mode", heading.mode);
    Note("command line", heading.commandLine);
    Note("own path", heading.ownPath);
}

void SupportLog::Record(std::string_view path, bool virtualStore, std::string_view cale, std::string_view ver)
{
    std::string line("record: ");
    line.append(Quoted(path)).append(virtualStore ? " (VirtualStore copy)" : " (real)");
    line.append(", CALE=").append(Quoted(cale)).append(", VER=").append(Quoted(ver));
    Add(std::move(line));
}

void SupportLog::Installation(std::string_view folder, std::string_view driveType)
{
    std::string line("installation: ");
    line.append(Quoted(folder)).append(" on a ").append(driveType).append(" drive");
    Add(std::move(line));
}

void SupportLog::LineWritten(Line line, std::string_view text) { Add(LineLabel(line) + ": " + Quoted(text)); }
void SupportLog::LineRed(Line line) { Add(LineLabel(line) + ": red"); }
void SupportLog::LineHidden(Line line) { Add(LineLabel(line) + ": hidden"); }

void SupportLog::FailedCall(std::string_view call, std::string_view path, std::uint32_t error)
{
    std::string line("failed: ");
    line.append(call).append(" ").append(Quoted(path)).append(": error ");
    AppendNumber(line, error);
    if (const std::string message = errors_.Message(error); !message.empty()) line.append(": ").append(message);
    if (!pending_.empty() && line == lastFailure_) {
        ++lastFailureCount_;
        pending_.back() = line + " (";
        AppendNumber(pending_.back(), lastFailureCount_);
        pending_.back().append(" times)");
        return;
    }
    Add(line);
    lastFailure_ = std::move(line);
    lastFailureCount_ = 1;
}

void SupportLog::Retried(std::string_view operation, std::string_view path, int tries,
                         std::chrono::milliseconds waited, bool done)
{
    std::string line("retried: ");
    line.append(operation).append(" ").append(Quoted(path)).append(": ");
    AppendNumber(line, tries);
    line.append(" tries in ");
    AppendNumber(line, waited.count());
    line.append(done ? " ms, done" : " ms, given up");
    Add(std::move(line));
}

void SupportLog::Note(std::string_view topic, std::string_view text)
{
    std::string line;
    line.reserve(topic.size() + 2 + text.size());
    line.append(topic).append(": ").append(text);
    Add(std::move(line));
}

std::string SupportLog::TakePending()
{
    if (headingWritten_ && pending_.empty()) return {};
    std::string text = headingWritten_ || !started_ ? Heading(time_.Now(), processId_, headingWritten_) : heading_;
    text.append(LineEnd);
    for (const std::string& line : pending_) text.append(line).append(LineEnd);
    headingWritten_ = true;
    pending_.clear();
    lastFailure_.clear();
    return text;
}

void SupportLog::WriteTo(LogSink& sink)
{
    if (std::string text = TakePending(); !text.empty()) sink.Append(text);
}

void SupportLog::Flush()
{
    if (sink_) WriteTo(*sink_);
}

void TrailedLines::Write(Line line, std::string_view text)
{
    log_.LineWritten(line, text);
    lines_.Write(line, text);
}

void TrailedLines::MarkRed(Line line)
{
    log_.LineRed(line);
    lines_.MarkRed(line);
}

void TrailedLines::Hide(Line line)
{
    log_.LineHidden(line);
    lines_.Hide(line);
}

std::string_view WholeBlocks(std::string_view tailAfterOneByte)
{
    const std::size_t start = tailAfterOneByte.find(std::string("\n").append(HeadingMark));
    return start == std::string_view::npos ? std::string_view() : tailAfterOneByte.substr(start + 1);
}

bool AppendBounded(LogFile& file, std::string_view text, std::size_t limit)
{
    const std::optional<std::uint64_t> size = file.Size();
    if (!size) return false;
    if (text.size() >= limit) {
        text = text.substr(0, limit);
        return file.WriteAt(0, text) && file.EndAt(text.size());
    }
    if (*size + text.size() <= limit) return file.WriteAt(*size, text);
    // The newest bytes that leave room for `text`, with the one before them,
    // so that a heading right at their start is seen as such.
    const std::size_t room = limit - text.size();
    std::string tail(room + 1, '\0');
    if (!file.ReadAt(*size - tail.size(), tail)) return false;
    std::string kept(WholeBlocks(tail));
    kept.append(text);
    return file.WriteAt(0, kept) && file.EndAt(kept.size());
}

}  // namespace tervalon::update
