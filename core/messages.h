// The program's own message texts, in code page 936.
#pragma once

#include "ansi_text.h"

#include <cstddef>

namespace quarvel::core::messages {

/** "请输入测试者姓名,以便记录分数": the start needs a name. */
const AnsiString& nameRequired();
/** "测试时间必须大于0分钟": the start needs a test length above zero. */
const AnsiString& lengthRequired();
/** "测试时间不能超过35791394分钟": more minutes than the clock's seconds can count. */
const AnsiString& lengthTooLong();
/** The start refuses a name that the results file cannot hold as itself. */
const AnsiString& nameNotStorable();
/** The start refuses a name too long, or with characters that would make it read as another. */
AnsiString nameNotShown();
/** "已经按设定时间测试完毕": the test has reached its set time. */
const AnsiString& testFinished();
/** The finish box of a test its round ended before its time. */
const AnsiString& roundEndedEarly();
/** "你正在参加比赛,请不要使用此功能": copy, paste and cut are refused in the sample box. */
const AnsiString& contestGuard();
/** "Quarvel打字测试软件": the main window's caption at start. */
const AnsiString& mainCaption();
/** "Zorvan打字比赛软件": the main window's caption after a test. */
const AnsiString& restedCaption();
/** "--": joins the caption and the typist's name. */
const AnsiString& captionJoin();
/** "--正在测试...": ends the caption of a running test. */
const AnsiString& testingMark();
/** "成绩记录": the section of the results file. */
const AnsiString& resultsSection();
/** Windows' clipboard history is on: what a contest PC says of it before a test. */
const AnsiString& clipboardHistoryNotice();

/** A sample or notice file above the size the box takes, naming the file and the cap. */
AnsiString textFileTooLarge(const AnsiString& path, std::size_t capMegabytes);

/** The offer of a test the program ended in, with its name and how far it had got. */
AnsiString unfinishedOffer(const AnsiString& name, long long secondsRun, long long secondsLeft);
/** A saved test whose fields do not fit together: it can only be discarded. */
AnsiString unfitUnfinishedOffer(const AnsiString& name, const AnsiString& reason);
/** Why a saved test does not fit together. */
const AnsiString& savedLengthUnfit();
const AnsiString& savedTimeLeftUnfit();
const AnsiString& savedNameUnfit();
const AnsiString& savedSampleUnfit();
/** "记录成绩", "继续测试", "作废": the choices of the offer. */
const AnsiString& recordChoice();
const AnsiString& resumeChoice();
const AnsiString& discardChoice();
/** Whether an interrupted test goes into the results file too. */
const AnsiString& alsoIntoResults();
const AnsiString& intoResultsChoice();
const AnsiString& notIntoResultsChoice();
/** The sample changed (or is gone) since the test broke off: it cannot be taken up again. */
const AnsiString& sampleChangedSinceTest();
/** Closing the window or 退出测试 while a test runs. */
const AnsiString& confirmQuitDuringTest();
const AnsiString& quitChoice();
const AnsiString& keepTestingChoice();

/** The results file cannot be written now: said before a test, whose record would be lost. */
AnsiString resultsNotWritable(const AnsiString& path);
/** The history could not take a test; `reason` is the database's own text. */
AnsiString historyNotWritten(const AnsiString& path, const AnsiString& reason);
/** A damaged or foreign history file was renamed and a new history started. */
AnsiString historySetAside(const AnsiString& path, const AnsiString& newPath);
/** A history written by a newer version of the program: left untouched. */
AnsiString historyTooNew(const AnsiString& path, long long version);
/** A file that is no history of this program, opened for reading. */
AnsiString historyUnreadable(const AnsiString& path, const AnsiString& reason);

} // namespace quarvel::core::messages
