// The unsaved records in a file of the results file's layout, written under the same lock.
#include "unsaved_records.h"

#include "core/platform/file_reading.h"
#include "core/platform/locked_rewrite.h"
#include "errors.h"
#include "file_descriptor.h"
#include "ini_reader.h"
#include "messages.h"
#include "results_file.h"

namespace quarvel::core {

void keepUnsavedRecord(const std::string& keptPath, const AnsiString& name,
                       const AnsiString& record)
{
    writeProfileString(keptPath, messages::resultsSection(), name, record);
}

void storeUnsavedRecords(const std::string& keptPath, const std::string& resultsPath)
{
    {
        const FileDescriptor kept(platform::openToRead(keptPath, true));
        platform::OpenFileInfo info;
        if (!kept.isOpen() || !platform::describeOpenFile(kept.get(), info) || info.size == 0)
            return; // nothing is kept, or it cannot be read: nothing to do now
    }
    const AnsiString& section = messages::resultsSection();
    // Under the kept file's lock: a copy keeping a record now waits, and its record stays.
    platform::rewriteLocked(keptPath, std::chrono::seconds(5), [&](const std::string& bytes) {
        std::string left;
        bool inSection = false;
        IniReader reader(bytes);
        while (const std::optional<IniLine> line = reader.next()) {
            if (line->kind == IniLine::Kind::Section)
                inSection = line->name == section;
            if (line->kind != IniLine::Kind::Entry || !inSection)
                continue;
            try {
                writeProfileString(resultsPath, section, AnsiString(line->name),
                                   AnsiString(line->value));
            } catch (const Exception&) {
                left += std::string(line->text) + "\r\n";
            }
        }
        return left.empty() ? std::string() : "[" + section + "]\r\n" + left;
    });
}

} // namespace quarvel::core
