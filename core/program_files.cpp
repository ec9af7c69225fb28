// Fixed file names below the program folder.
#include "program_files.h"

#include "core/platform/file_reading.h"
#include "core/platform/write_probe.h"
#include "errors.h"
#include "file_bytes.h"
#include "file_descriptor.h"
#include "messages.h"
#include "results_file.h"
#include "sha256.h"
#include "text_file.h"
#include "unsaved_records.h"

namespace quarvel::core {

ProgramFiles::ProgramFiles(std::string folder) : m_folder(std::move(folder)) {}

std::string ProgramFiles::samplePath(int number) const
{
    return m_folder + "Text/Text" + std::to_string(number) + ".txt";
}

std::string ProgramFiles::noticePath() const
{
    return m_folder + "zvNote.txt";
}

std::string ProgramFiles::resultsPath() const
{
    return m_folder + "Note.ini";
}

RichText ProgramFiles::loadSample(int number) const
{
    return loadTextFile(samplePath(number));
}

std::string ProgramFiles::historyPath() const
{
    return m_folder + "History.db";
}

std::string ProgramFiles::sampleDigest(int number) const
{
    const FileDescriptor file(platform::openToRead(samplePath(number)));
    if (!file.isOpen())
        return {};
    std::string bytes;
    const int error = readAllBytes(file.get(), bytes);
    return error == 0 ? sha256Hex(bytes) : std::string();
}

RichText ProgramFiles::loadNotice() const
{
    return loadTextFile(noticePath());
}

bool ProgramFiles::resultsWritable() const
{
    return platform::mayRewrite(resultsPath());
}

std::string ProgramFiles::unsavedRecordsPath() const
{
    return m_folder + "NoteUnsaved.ini";
}

void ProgramFiles::storeRecord(const AnsiString& name, const AnsiString& record) const
{
    try {
        writeProfileString(resultsPath(), messages::resultsSection(), name, record);
    } catch (const EIniFileError&) {
        // The record waits beside the results file for the next start; the error still says
        // so, with the record in full, in case this cannot be written either.
        try {
            keepUnsavedRecord(unsavedRecordsPath(), name, record);
        } catch (const Exception&) {
        }
        throw;
    }
}

void ProgramFiles::storeUnsavedRecords() const
{
    core::storeUnsavedRecords(unsavedRecordsPath(), resultsPath());
}

} // namespace quarvel::core
