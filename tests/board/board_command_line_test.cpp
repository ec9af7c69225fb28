// quarvel-board's command line as tables: each line the board refuses names its fault, and
// each line it takes gives the command and options that its words mean.
#include "board/program/board_command_line.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarvel::board;
using quarvel::testing::TempFolder;

/** The seat list's place in a row, filled in with a file that exists. */
const std::string kSeats = "<seats>";

std::vector<std::string> withSeats(std::vector<std::string> arguments, const std::string& seats)
{
    for (std::string& argument : arguments)
        if (argument == kSeats)
            argument = seats;
    return arguments;
}

std::string described(const BoardCommand& command)
{
    if (const auto* error = std::get_if<CommandLineError>(&command))
        return "error: " + error->message;
    return "command #" + std::to_string(command.index());
}

struct Refused
{
    const char* row;
    std::vector<std::string> arguments;
    std::vector<std::string> named; ///< what the error must say, each of them
};

TEST(BoardCommandLine, EachRefusedLineNamesItsFault)
{
    const Refused rows[] = {
        {"robustness: an unknown option", {"--frobnicate", "a.ini"}, {"未知选项", "--frobnicate"}},
        {"robustness: an unknown option with a value", {"--colour=red"}, {"--colour"}},
        {"robustness: an unknown single-dash option", {"-x"}, {"-x"}},
        {"robustness: an option misspelt", {"--export", "a.csv", "--bset"}, {"--bset"}},
        {"robustness: a value missing at the end", {"a.ini", "--export"}, {"--export", "缺少"}},
        {"robustness: a title missing", {"--export", "a.pdf", "--title"}, {"--title"}},
        {"robustness: an empty value", {"--export="}, {"--export", "缺少"}},
        {"robustness: an empty hall", {"--hall", ""}, {"--hall", "缺少"}},
        {"robustness: a value given to a switch",
         {"--export", "a.csv", "--best=yes"},
         {"--best", "--best=yes"}},
        {"robustness: an export in no known format",
         {"--export", "ranking.txt"},
         {"ranking.txt", ".csv .xlsx .pdf"}},
        {"robustness: the format's case matters", {"--export", "ranking.CSV"}, {"ranking.CSV"}},
        {"robustness: --best without an export", {"--best", "a.ini"}, {"--best", "--export"}},
        {"robustness: --gbk without an export", {"--gbk"}, {"--gbk", "--export"}},
        {"robustness: --title without an export", {"--title", "冬季赛"}, {"--title", "--export"}},
        {"robustness: a title for a CSV, which has none",
         {"--export", "r.csv", "--title", "冬季赛"},
         {"--title", "CSV", "r.csv"}},
        {"robustness: GBK for a workbook", {"--export", "r.xlsx", "--gbk"}, {"--gbk", "r.xlsx"}},
        {"robustness: GBK for a PDF", {"--export", "r.pdf", "--gbk"}, {"--gbk", "r.pdf"}},
        {"robustness: --verified-only for the hall's set-up",
         {"--hall-setup", "dbname=x", "--seats", kSeats, "--out", "o", "--verified-only"},
         {"--verified-only", "--hall-setup"}},
        {"robustness: typists' pages in a spreadsheet",
         {"--export", "pages.xlsx", "--typist-pages", "room"},
         {"--typist-pages", ".pdf", "pages.xlsx"}},
        {"robustness: typists' pages without an export",
         {"--typist-pages", "room"},
         {"--typist-pages", "--export"}},
        {"robustness: certificates in a CSV",
         {"--export", "awards.csv", "--certificates", "3", "room"},
         {"--certificates", ".pdf"}},
        {"robustness: certificates for no place",
         {"--export", "awards.pdf", "--certificates", "0"},
         {"--certificates", "\"0\""}},
        {"robustness: certificates for places that are no number",
         {"--export", "awards.pdf", "--certificates", "3rd"},
         {"--certificates", "3rd"}},
        {"robustness: certificates with pages",
         {"--export", "a.pdf", "--certificates", "3", "--typist-pages"},
         {"--certificates", "--typist-pages"}},
        {"robustness: certificates without an export",
         {"--certificates", "3"},
         {"--certificates", "--export"}},
        {"robustness: classes on the typists' pages",
         {"--export", "p.pdf", "--classes", "classes.csv", "--typist-pages"},
         {"--classes", "--typist-pages"}},
        {"robustness: the round's groups without a round",
         {"--export", "r.pdf", "--by-group", "room"},
         {"--by-group", "--round"}},
        {"robustness: the round's groups on certificates",
         {"--export", "a.pdf", "--hall", "dbname=c", "--round",
          "6f9619ff-8b86-d011-b42d-00cf4fc964ff", "--by-group", "--certificates", "3"},
         {"--by-group", "--certificates"}},
        {"robustness: classes without an export",
         {"--classes", "classes.csv"},
         {"--classes", "--export"}},
        {"robustness: a set-up option without the set-up",
         {"--seats", "seats.txt"},
         {"--seats", "--hall-setup"}},
        {"robustness: --since without the set-up",
         {"--export", "a.csv", "--since", "2026-12-16"},
         {"--since", "--hall-setup"}},
        {"robustness: the set-up without its seats",
         {"--hall-setup", "dbname=c", "--out", "o"},
         {"--seats"}},
        {"robustness: the set-up without its folder",
         {"--hall-setup", "dbname=c", "--seats", kSeats},
         {"--out"}},
        {"robustness: a seat list that is not there",
         {"--hall-setup", "dbname=c", "--seats", "/nonexistent/seats.txt", "--out", "o"},
         {"--seats", "/nonexistent/seats.txt"}},
        {"robustness: a seat list that is a folder",
         {"--hall-setup", "dbname=c", "--seats", "/", "--out", "o"},
         {"--seats", "文件夹"}},
        {"robustness: a start that is no time",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "--since", "yesterday"},
         {"--since", "yesterday"}},
        {"robustness: a start without its Z",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "--since",
          "2026-12-16T08:00:00"},
         {"--since", "2026-12-16T08:00:00"}},
        {"robustness: a day that does not exist",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "--since", "2026-02-30"},
         {"--since", "2026-02-30"}},
        {"robustness: new passwords for no seat",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "--new-password"},
         {"--new-password", "缺少"}},
        {"robustness: new passwords followed by an option",
         {"--hall-setup", "dbname=c", "--new-password", "--seats", kSeats, "--out", "o"},
         {"--new-password", "缺少"}},
        {"robustness: an export with the set-up",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "--export", "a.csv"},
         {"--export", "--hall-setup"}},
        {"robustness: a source with the set-up",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "pc1/Note.ini"},
         {"pc1/Note.ini"}},
        {"robustness: a samples folder with the set-up",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "--samples", "texts"},
         {"--samples", "--hall-setup"}},
        {"robustness: a speed limit that is no number",
         {"--speed-limit", "fast", "a.ini"},
         {"--speed-limit", "fast"}},
        {"robustness: a speed limit of nothing", {"--speed-limit", "0"}, {"--speed-limit", "0"}},
        {"robustness: a speed limit with more after it",
         {"--export", "a.csv", "--speed-limit", "900x"},
         {"--speed-limit", "900x"}},
        {"robustness: a samples folder missing", {"a.ini", "--samples"}, {"--samples", "缺少"}},
        {"robustness: an export's round without a hall",
         {"--export", "r.csv", "--round", "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
         {"--round", "--hall"}},
        {"robustness: an export's round that is no round id",
         {"--hall", "dbname=c", "--export", "r.csv", "--round", "final"},
         {"--round", "final"}},
        {"robustness: a round id in upper case, as the server never writes one",
         {"--hall", "dbname=c", "--export", "r.csv", "--round",
          "6F9619FF-8B86-D011-B42D-00CF4FC964FF"},
         {"6F9619FF-8B86-D011-B42D-00CF4FC964FF"}},
        {"robustness: an export's round missing its id",
         {"--hall", "dbname=c", "--export", "r.csv", "--round"},
         {"--round", "缺少"}},
        {"robustness: a group without its round",
         {"--hall", "dbname=c", "--export", "r.csv", "--group", "一班"},
         {"--group", "--round"}},
        {"robustness: a round on the window",
         {"--hall", "dbname=c", "--round", "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
         {"--round", "--export"}},
        {"robustness: a round on the hall's set-up",
         {"--hall-setup", "dbname=c", "--seats", kSeats, "--out", "o", "--round",
          "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
         {"--round", "--hall-setup"}},
        {"robustness: a round without its command", {"round"}, {"round", "create"}},
        {"robustness: a round command that is none", {"round", "start"}, {"start", "list"}},
        {"robustness: a round without its hall", {"round", "list"}, {"--hall"}},
        {"robustness: a round created without a title",
         {"round", "create", "--sample", kSeats, "--minutes", "10", "--hall", "dbname=c"},
         {"--title"}},
        {"robustness: a round created without a sample",
         {"round", "create", "--title", "决赛", "--minutes", "10", "--hall", "dbname=c"},
         {"--sample"}},
        {"robustness: a round created without its minutes",
         {"round", "create", "--title", "决赛", "--sample", kSeats, "--hall", "dbname=c"},
         {"--minutes"}},
        {"robustness: a sample that is not there",
         {"round", "create", "--title", "决赛", "--sample", "/nonexistent/a.txt", "--minutes", "10",
          "--hall", "dbname=c"},
         {"--sample", "/nonexistent/a.txt"}},
        {"robustness: a sample that is a folder",
         {"round", "create", "--title", "决赛", "--sample", "/", "--minutes", "10", "--hall",
          "dbname=c"},
         {"--sample", "文件夹"}},
        {"robustness: a roster that is not there",
         {"round", "create", "--title", "决赛", "--sample", kSeats, "--minutes", "10", "--roster",
          "/nonexistent/r.csv", "--hall", "dbname=c"},
         {"--roster", "/nonexistent/r.csv"}},
        {"robustness: minutes that are no number",
         {"round", "create", "--title", "决赛", "--sample", kSeats, "--minutes", "ten", "--hall",
          "dbname=c"},
         {"--minutes", "ten"}},
        {"robustness: no minutes",
         {"round", "create", "--title", "决赛", "--sample", kSeats, "--minutes", "0", "--hall",
          "dbname=c"},
         {"--minutes", "0"}},
        {"robustness: a start that is no UTC time",
         {"round", "create", "--title", "决赛", "--sample", kSeats, "--minutes", "10", "--start",
          "2026-12-17 09:00", "--hall", "dbname=c"},
         {"--start", "2026-12-17 09:00"}},
        {"robustness: a start that is a day only",
         {"round", "create", "--title", "决赛", "--sample", kSeats, "--minutes", "10", "--start",
          "2026-12-17", "--hall", "dbname=c"},
         {"--start", "2026-12-17"}},
        {"robustness: a round created with an id",
         {"round", "create", "abc", "--title", "决赛", "--sample", kSeats, "--minutes", "10",
          "--hall", "dbname=c"},
         {"abc"}},
        {"robustness: a round ended without its id",
         {"round", "end", "--hall", "dbname=c"},
         {"编号"}},
        {"robustness: a round ended with minutes",
         {"round", "end", "r1", "--minutes", "5", "--hall", "dbname=c"},
         {"--minutes", "end"}},
        {"robustness: a round extended without minutes",
         {"round", "extend", "r1", "--hall", "dbname=c"},
         {"--minutes"}},
        {"robustness: a round extended with a title",
         {"round", "extend", "r1", "--minutes", "5", "--title", "x", "--hall", "dbname=c"},
         {"--title", "extend"}},
        {"robustness: an unknown option of a round", {"round", "list", "--best"}, {"--best"}},
        {"robustness: a list with a source",
         {"round", "list", "room", "--hall", "dbname=c"},
         {"room"}},
    };
    TempFolder folder;
    folder.write("seats.txt", "A01\n");
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.row);
        const BoardCommand command =
            boardCommandOf(withSeats(row.arguments, folder.path("seats.txt")));
        const auto* error = std::get_if<CommandLineError>(&command);
        ASSERT_NE(error, nullptr) << described(command);
        for (const std::string& named : row.named)
            EXPECT_NE(error->message.find(named), std::string::npos) << error->message;
    }
}

struct Taken
{
    const char* row;
    std::vector<std::string> arguments;
    BoardCommand expected;
};

ExportOptions exportTo(std::string path, ExportFormat format, std::vector<std::string> sources)
{
    ExportOptions options;
    options.path = std::move(path);
    options.format = format;
    options.sources = std::move(sources);
    return options;
}

TEST(BoardCommandLine, EachTakenLineMeansWhatItSays)
{
    TempFolder folder;
    folder.write("seats.txt", "A01\nA02\n");
    const std::string seats = folder.path("seats.txt");

    ExportOptions ranked = exportTo("r.csv", ExportFormat::Csv, {"pc1/Note.ini", "pc2"});
    ranked.best = true;
    ranked.gbk = true;
    ExportOptions titled = exportTo("r.pdf", ExportFormat::Pdf, {});
    titled.title = "2026年冬季打字比赛 2026-12-16";
    ExportOptions oddTitle = exportTo("r.pdf", ExportFormat::Pdf, {});
    oddTitle.title = "--best";
    ExportOptions ofHall = exportTo("hall.xlsx", ExportFormat::Xlsx, {});
    ofHall.hall = "host=10.0.0.5 dbname=contest user=organiser";
    ExportOptions ofRound = ofHall;
    ofRound.roundId = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
    ExportOptions ofGroup = ofRound;
    ofGroup.group = "一班";
    ExportOptions rawBytes = exportTo("\xB3\xC9\xBC\xA8.csv", ExportFormat::Csv, {"\xFF\xFE.ini"});
    ExportOptions checked = exportTo("r.csv", ExportFormat::Csv, {"room"});
    checked.check.samples = "contest-texts";
    checked.check.speedLimit = 900.5;
    WindowOptions checkedWindow{"", {"room"}, {}};
    checkedWindow.check.samples = "contest-texts";
    ExportOptions proven = exportTo("r.pdf", ExportFormat::Pdf, {"room"});
    proven.check.verifiedOnly = true;
    WindowOptions provenWindow{"", {"room"}, {}};
    provenWindow.check.verifiedOnly = true;
    HallSetupOptions setUp;
    setUp.conninfo = "host=10.0.0.5 dbname=contest user=organiser";
    setUp.seats = seats;
    setUp.out = "hall-files";
    HallSetupOptions fullSetUp = setUp;
    fullSetUp.pcServer = "host=10.0.0.5 dbname=contest sslmode=require";
    fullSetUp.since = "2026-12-16T08:00:00Z";
    fullSetUp.newPasswords = {"A02", "A07"};
    HallSetupOptions onDay = setUp;
    onDay.since = "2026-12-16";
    RoundOptions created;
    created.action = RoundAction::Create;
    created.conninfo = "host=10.0.0.5 dbname=contest user=organiser";
    created.title = "2026年冬季赛 第一轮";
    created.sample = seats;
    created.minutes = 10;
    RoundOptions timed = created;
    timed.startsAtMs = 1797498000000; // 2026-12-17T09:00:00Z
    timed.roster = seats;
    RoundOptions ended;
    ended.action = RoundAction::End;
    ended.conninfo = "dbname=contest";
    ended.roundId = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
    RoundOptions extended = ended;
    extended.action = RoundAction::Extend;
    extended.minutes = 5;
    RoundOptions listed;
    listed.action = RoundAction::List;
    listed.conninfo = "dbname=contest";

    ExportOptions typistPages = exportTo("pages.pdf", ExportFormat::Pdf, {"room"});
    typistPages.typistPages = true;
    typistPages.title = "一班";
    ExportOptions hallPages = exportTo("pages.pdf", ExportFormat::Pdf, {});
    hallPages.typistPages = true;
    hallPages.hall = "dbname=contest";
    hallPages.roundId = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
    ExportOptions awards = exportTo("awards.pdf", ExportFormat::Pdf, {"room"});
    awards.certificates = 3;
    ExportOptions byClass = exportTo("r.csv", ExportFormat::Csv, {"room"});
    byClass.classes = "classes.csv";
    ExportOptions byClassOnTheWall = exportTo("r.pdf", ExportFormat::Pdf, {"room"});
    byClassOnTheWall.classes = "classes.csv";
    ExportOptions byGroup = exportTo("r.xlsx", ExportFormat::Xlsx, {});
    byGroup.hall = "dbname=c";
    byGroup.roundId = "6f9619ff-8b86-d011-b42d-00cf4fc964ff";
    byGroup.byGroup = true;
    const Taken rows[] = {
        {"nominal: a ranking by class",
         {"--export", "r.csv", "--classes", "classes.csv", "room"},
         byClass},
        {"nominal: a ranking by class for the wall",
         {"--export", "r.pdf", "--classes", "classes.csv", "room"},
         byClassOnTheWall},
        {"nominal: a round ranked within its roster's groups",
         {"--export", "r.xlsx", "--hall", "dbname=c", "--round",
          "6f9619ff-8b86-d011-b42d-00cf4fc964ff", "--by-group"},
         byGroup},
        {"nominal: certificates for the first three",
         {"--export", "awards.pdf", "--certificates=3", "room"},
         awards},
        {"nominal: each typist's page of a class",
         {"--export", "pages.pdf", "--typist-pages", "--title", "一班", "room"},
         typistPages},
        {"nominal: each typist's page of a round in the hall",
         {"--export", "pages.pdf", "--typist-pages", "--hall", "dbname=contest", "--round",
          "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
         hallPages},
        {"nominal: no arguments, the window", {}, WindowOptions{}},
        {"nominal: the window on sources",
         {"pc1/Note.ini", "pc2/History.db"},
         WindowOptions{"", {"pc1/Note.ini", "pc2/History.db"}, {}}},
        {"nominal: the window on a hall",
         {"--hall", "dbname=contest", "room"},
         WindowOptions{"dbname=contest", {"room"}, {}}},
        {"nominal: a lone dash is a source", {"-"}, WindowOptions{"", {"-"}, {}}},
        {"nominal: after -- all are sources", {"--", "--best"}, WindowOptions{"", {"--best"}, {}}},
        {"nominal: the window with a samples folder",
         {"--samples", "contest-texts", "room"},
         checkedWindow},
        {"nominal: an export checked against samples, with a speed limit",
         {"--export", "r.csv", "--samples=contest-texts", "--speed-limit", "900.5", "room"},
         checked},
        {"nominal: an export of the lines proven only",
         {"--export", "r.pdf", "--verified-only", "room"},
         proven},
        {"nominal: the window showing the lines proven only",
         {"--verified-only", "room"},
         provenWindow},
        {"nominal: a titled workbook",
         {"--export", "r.xlsx", "--title", "冬季赛"},
         [] {
             ExportOptions o = exportTo("r.xlsx", ExportFormat::Xlsx, {});
             o.title = "冬季赛";
             return o;
         }()},
        {"nominal: a CSV export",
         {"--export", "r.csv", "a.ini"},
         exportTo("r.csv", ExportFormat::Csv, {"a.ini"})},
        {"nominal: options in any order",
         {"pc1/Note.ini", "--best", "--export", "r.csv", "--gbk", "pc2"},
         ranked},
        {"nominal: a value after =",
         {"--export=r.csv", "--best", "--gbk", "pc1/Note.ini", "pc2"},
         ranked},
        {"nominal: a titled PDF",
         {"--export", "r.pdf", "--title", "2026年冬季打字比赛 2026-12-16"},
         titled},
        {"nominal: a value is whatever follows",
         {"--export", "r.pdf", "--title", "--best"},
         oddTitle},
        {"nominal: the last of a repeated option counts",
         {"--export", "x.csv", "--export", "r.pdf", "--title", "--best"},
         oddTitle},
        {"nominal: a hall's export",
         {"--hall", "host=10.0.0.5 dbname=contest user=organiser", "--export", "hall.xlsx"},
         ofHall},
        {"nominal: a round's export",
         {"--hall", "host=10.0.0.5 dbname=contest user=organiser", "--export", "hall.xlsx",
          "--round", "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
         ofRound},
        {"nominal: a group's export",
         {"--round=6f9619ff-8b86-d011-b42d-00cf4fc964ff", "--group", "一班", "--hall",
          "host=10.0.0.5 dbname=contest user=organiser", "--export", "hall.xlsx"},
         ofGroup},
        {"nominal: bytes that are no UTF-8 come back as they were",
         {"--export", "\xB3\xC9\xBC\xA8.csv", "\xFF\xFE.ini"},
         rawBytes},
        {"nominal: the hall's set-up",
         {"--hall-setup", "host=10.0.0.5 dbname=contest user=organiser", "--seats", seats, "--out",
          "hall-files"},
         setUp},
        {"nominal: the set-up with every option",
         {"--hall-setup", "host=10.0.0.5 dbname=contest user=organiser", "--seats", seats, "--out",
          "hall-files", "--pc-server", "host=10.0.0.5 dbname=contest sslmode=require", "--since",
          "2026-12-16T08:00:00Z", "--new-password", "A02", "A07"},
         fullSetUp},
        {"nominal: new passwords run to the next option",
         {"--new-password", "A02", "A07", "--hall-setup",
          "host=10.0.0.5 dbname=contest user=organiser", "--seats", seats, "--since",
          "2026-12-16T08:00:00Z", "--out", "hall-files", "--pc-server",
          "host=10.0.0.5 dbname=contest sslmode=require"},
         fullSetUp},
        {"nominal: a start that is a day",
         {"--hall-setup", "host=10.0.0.5 dbname=contest user=organiser", "--seats", seats, "--out",
          "hall-files", "--since", "2026-12-16"},
         onDay},
        {"nominal: a round created now",
         {"round", "create", "--title", "2026年冬季赛 第一轮", "--sample", seats, "--minutes", "10",
          "--hall", "host=10.0.0.5 dbname=contest user=organiser"},
         created},
        {"nominal: a round created now, said so",
         {"round", "create", "--hall", "host=10.0.0.5 dbname=contest user=organiser", "--start",
          "now", "--minutes=10", "--title", "2026年冬季赛 第一轮", "--sample", seats},
         created},
        {"nominal: a round at a time, with a roster",
         {"round", "create", "--title", "2026年冬季赛 第一轮", "--sample", seats, "--minutes", "10",
          "--start", "2026-12-17T09:00:00Z", "--roster", seats, "--hall",
          "host=10.0.0.5 dbname=contest user=organiser"},
         timed},
        {"nominal: a round ended",
         {"round", "end", "6f9619ff-8b86-d011-b42d-00cf4fc964ff", "--hall", "dbname=contest"},
         ended},
        {"nominal: a round extended, the id after the options",
         {"round", "extend", "--minutes", "5", "--hall", "dbname=contest",
          "6f9619ff-8b86-d011-b42d-00cf4fc964ff"},
         extended},
        {"nominal: the rounds listed", {"round", "list", "--hall", "dbname=contest"}, listed},
        {"nominal: a source named round is ./round",
         {"./round"},
         WindowOptions{"", {"./round"}, {}}},
        {"nominal: help", {"--help"}, ShowHelp{}},
        {"nominal: help, short", {"-h", "a.ini"}, ShowHelp{}},
        {"nominal: the version", {"--version"}, ShowVersion{}},
        {"nominal: the version, short", {"-v"}, ShowVersion{}},
    };
    for (const Taken& row : rows) {
        SCOPED_TRACE(row.row);
        const BoardCommand command = boardCommandOf(row.arguments);
        EXPECT_EQ(command.index(), row.expected.index()) << described(command);
        EXPECT_TRUE(command == row.expected) << described(command);
    }
}

TEST(BoardCommandLine, TheHelpNamesEveryOption)
{
    const std::string help = boardHelp();
    for (const char* option :
         {"--help", "--version", "--export", "--best", "--gbk", "--title", "--hall ", "--round",
          "--group", "--hall-setup", "--seats", "--out", "--pc-server", "--since", "--new-password",
          "--verified-only", "--typist-pages", "--certificates", "--classes"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* round : {"round create", "round end", "round extend", "round list", "--sample",
                              "--minutes", "--start", "--roster"})
        EXPECT_NE(help.find(round), std::string::npos) << round;
    EXPECT_TRUE(help.starts_with(boardUsage()));
    EXPECT_TRUE(boardVersion().starts_with("quarvel-board "));
}

} // namespace
