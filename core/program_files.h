// The program's files: ten sample texts, the notice text and the results file.
#pragma once

#include "rich_text.h"

#include <string>

namespace quarvel::core {

/** The files at their fixed places below one program folder. */
class ProgramFiles
{
public:
    /** `folder` ends with "/"; the file names are appended to it directly. */
    explicit ProgramFiles(std::string folder);

    std::string samplePath(int number) const;
    std::string noticePath() const;
    std::string resultsPath() const;
    /** The history database beside the results file. */
    std::string historyPath() const;
    /** The records the results file could not take, kept beside it (unsaved_records.h). */
    std::string unsavedRecordsPath() const;

    /** Sample file `number` (0 to 9) as the sample box shows it. */
    RichText loadSample(int number) const;
    /** SHA-256 of sample file `number`'s bytes; empty when it cannot be read. */
    std::string sampleDigest(int number) const;
    /** The notice text. */
    RichText loadNotice() const;
    /** Whether a record could be stored now (the results file or its folder may be written). */
    bool resultsWritable() const;
    /**
     * Stores `record` under `name` in section "成绩记录" of the results file. Where the file
     * cannot take it, the record is kept beside it for storeUnsavedRecords, and the results
     * file's error thrown all the same.
     */
    void storeRecord(const AnsiString& name, const AnsiString& record) const;
    /** At start: the records kept by storeRecord go into the results file, where it takes them. */
    void storeUnsavedRecords() const;

private:
    std::string m_folder;
};

} // namespace quarvel::core
