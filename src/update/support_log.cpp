#include "update/support_log.hpp"

namespace tervalon::update {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view HeadingMark = "=== ";

// Decimal digits of `value`, at least `digits` of them (at most 10).
class Digits {
public:
    explicit Digits(std::uint32_t value, int digits = 1)
    {
        do {
            buffer_[--start_] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || static_cast<int>(sizeof buffer_) - start_ < digits);
    }
    operator std::string_view() const { return {buffer_ + start_, sizeof buffer_ - start_}; }

private:
    char buffer_[10];
    int start_ = sizeof buffer_;
};

void Append(std::string& out, std::initializer_list<std::string_view> parts)
{
    for (const std::string_view part : parts) out.append(part);
}

std::string Heading(const LocalTime& time, std::uint32_t processId, bool continued)
{
    std::string heading;
    Append(heading, {HeadingMark, FormatLocalTime(time), ", process ", Digits(processId),
                     continued ? ", continued ===" : " ==="});
    return heading;
}

}  // namespace

std::string FormatLocalTime(const LocalTime& time)
{
    const auto number = [](int value, int digits) { return Digits(static_cast<std::uint32_t>(value), digits); };
    const int offset = time.minutesFromUtc < 0 ? -time.minutesFromUtc : time.minutesFromUtc;
    std::string text;
    Append(text, {number(time.year, 4), "-", number(time.month, 2), "-", number(time.day, 2), " ",
                  number(time.hour, 2), ":", number(time.minute, 2), ":", number(time.second, 2),
                  time.minutesFromUtc < 0 ? " -" : " +", number(offset / 60, 2), ":", number(offset % 60, 2)});
    return text;
}

SupportLog::SupportLog(TimeSource& time, ErrorTexts& errors) : time_(time), errors_(errors) {}

void SupportLog::Add(std::initializer_list<std::string_view> parts, bool failedCall)
{
    const std::size_t start = pending_.size();
    Append(pending_, parts);
    const std::size_t size = pending_.size() - start;
    // The same failed call once more right after it: one line with a count.
    if (failedCall && lastFailureSize_ == size &&
        std::string_view(pending_).substr(lastFailure_, size) == std::string_view(pending_).substr(start, size)) {
        pending_.resize(lastFailure_ + size);
        Append(pending_, {" (", Digits(++lastFailureCount_), " times)", LineEnd});
        return;
    }
    pending_.append(LineEnd);
    lastFailure_ = start;
    lastFailureSize_ = failedCall ? size : 0;
    lastFailureCount_ = 1;
}

void SupportLog::Start(const RunHeading& heading)
{
    processId_ = heading.processId;
    heading_ = Heading(time_.Now(), processId_, false);
    started_ = true;
    Add({"updater: ", heading.updaterVersion, ", carries Tervalon ", heading.release});
    Note("mode", heading.mode);
    Note("command line", heading.commandLine);
    Note("own path", heading.ownPath);
}

void SupportLog::Record(std::string_view path, bool virtualStore, std::string_view cale, std::string_view ver)
{
    Add({"record: \"", path, virtualStore ? "\" (VirtualStore copy), CALE=\"" : "\" (real), CALE=\"", cale,
         "\", VER=\"", ver, "\""});
}

void SupportLog::Installation(std::string_view folder, std::string_view driveType)
{
    Add({"installation: \"", folder, "\" on a ", driveType, " drive"});
}

void SupportLog::LineWritten(Line line, std::string_view text)
{
    Add({"line ", Digits(static_cast<std::uint32_t>(line)), ": \"", text, "\""});
}
void SupportLog::LineRed(Line line) { Add({"line ", Digits(static_cast<std::uint32_t>(line)), ": red"}); }
void SupportLog::LineHidden(Line line) { Add({"line ", Digits(static_cast<std::uint32_t>(line)), ": hidden"}); }

void SupportLog::FailedCall(std::string_view call, std::string_view path, std::uint32_t error)
{
    const std::string message = errors_.Message(error);
    Add({"failed: ", call, " \"", path, "\": error ", Digits(error), message.empty() ? "" : ": ", message}, true);
}

void SupportLog::Retried(std::string_view operation, std::string_view path, int tries,
                         std::chrono::milliseconds waited, bool done)
{
    Add({"retried: ", operation, " \"", path, "\": ", Digits(static_cast<std::uint32_t>(tries)), " tries in ",
         Digits(static_cast<std::uint32_t>(waited.count())), done ? " ms, done" : " ms, given up"});
}

void SupportLog::Note(std::string_view topic, std::string_view text, std::string_view path)
{
    if (path.empty()) return Add({topic, ": ", text});
    Add({topic, ": ", text, "\"", path, "\""});
}

void SupportLog::Note(std::string_view topic, std::string_view text, std::uint32_t number)
{
    Add({topic, ": ", text, " ", Digits(number)});
}

std::string SupportLog::TakePending()
{
    if (headingWritten_ && pending_.empty()) return {};
    std::string text = headingWritten_ || !started_ ? Heading(time_.Now(), processId_, headingWritten_) : heading_;
    Append(text, {LineEnd, pending_});
    headingWritten_ = true;
    pending_.clear();
    lastFailureSize_ = 0;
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
    const std::size_t start = tailAfterOneByte.find("\n=== ");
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
    std::string kept(room + 1, '\0');
    if (!file.ReadAt(*size - kept.size(), kept)) return false;
    kept.erase(0, kept.size() - WholeBlocks(kept).size());
    kept.append(text);
    return file.WriteAt(0, kept) && file.EndAt(kept.size());
}

}  // namespace tervalon::update
