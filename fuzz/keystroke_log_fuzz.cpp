// An arbitrary keystroke log through the reader and the replay: refused with a fault, or read
// whole and then exactly what the writer makes of its changes; and arbitrary changes through
// the writer, read back as they were kept.
#include "core/keystroke_log.h"
#include "core/keystroke_log_format.h"
#include "core/keystroke_log_reader.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

using namespace quarvel::core;

namespace {

/** Bytes as a log: read, replayed, and written anew byte for byte. */
void readAsLog(std::string_view bytes)
{
    AnsiString text;
    std::optional<KeystrokeLog> again;
    bool cut = false;
    try {
        KeystrokeLogReader reader(bytes);
        cut = reader.cut();
        // Written anew in the log's own version: an older log goes on in its form.
        std::string header(bytes.substr(0, keystroke_format::kHeaderSize));
        header[5] = static_cast<char>(header[5] & ~1);
        again = KeystrokeLog::continuing(header);
        KeystrokeEdit edit;
        while (reader.next(edit)) {
            if (edit.position + edit.removed > text.size())
                std::abort(); // the reader let through a change that does not fit
            applyEdit(text, edit);
            again->record(edit.atMs, {edit.position, edit.removed, AnsiString(edit.added),
                                      edit.route, edit.payment});
        }
        if (reader.textSize() != text.size())
            std::abort();
    } catch (const KeystrokeLogError& error) {
        if (error.offset() > std::max(bytes.size(), kLongestKeystrokeLog))
            std::abort();
        return;
    }
    // One log, one form: what was read is what the writer writes, the cut flag apart.
    std::string written = again->bytes();
    if (cut)
        written[5] = static_cast<char>(written[5] | 1);
    if (written != bytes || replayKeystrokeLog(bytes) != text)
        std::abort();
    if (KeystrokeLog::continuing(bytes).textSize() != text.size())
        std::abort();
}

/** Bytes as changes to keep: six bytes a change, applied to a model text beside the log. */
void writeAsChanges(std::string_view script)
{
    KeystrokeLog log;
    AnsiString text;
    std::int64_t now = 0;
    for (std::size_t at = 0; at + 6 <= script.size(); at += 6) {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(script[at + i]); };
        now += byte(0) * 37 - 300; // sometimes back in time: counted as the last change's
        TypedChange change;
        change.route = static_cast<EditRoute>(byte(1) & 3);
        change.position = byte(2) * 3;
        change.removed = byte(3) % 8;
        change.added.assign(std::size_t{byte(4)} % 40, static_cast<char>(byte(5)));
        const std::size_t before = log.bytes().size();
        log.record(now, change);
        if (log.bytes().size() == before)
            continue;
        if (change.route != EditRoute::RefusedCommit) {
            const std::size_t position = std::min(change.position, text.size());
            text.replace(position, std::min(change.removed, text.size() - position), change.added);
        }
    }
    if (replayKeystrokeLog(log.bytes()) != text || log.textSize() != text.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAsLog(bytes);
    writeAsChanges(bytes);
    return 0;
}
