// Passwords are made here and leave only twice: hashed (SCRAM) to the server, and in the
// seat's password file. No statement the server could log carries one in the clear.
#include "hall_setup.h"

#include "hall_error.h"
#include "hall_schema.h"
#include "pg_connection.h"

#include "core/file_descriptor.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace quarvel::hall {

namespace {

std::string randomPassword()
{
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    unsigned char bytes[24];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno != EINTR)
            throw HallError("没有随机数, 不能生成密码");
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    std::string password;
    for (const unsigned char b : bytes)
        password += kAlphabet[b % (sizeof kAlphabet - 1)];
    return password;
}

/** In a password file ':' and '\' are escaped with '\'. */
std::string escapedForPasswordFile(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == ':' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

/** A file written beside its place, on the disk before the server's change is committed. */
struct PreparedFile
{
    std::filesystem::path path;
    std::filesystem::path scratch;
};

PreparedFile prepareFile(const std::filesystem::path& path, const std::string& text, mode_t mode)
{
    PreparedFile file{path, path.string() + ".new"};
    // Made with its mode, never readable by others for a moment, whatever the umask.
    core::FileDescriptor scratchFile(
        ::open(file.scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (!scratchFile.isOpen())
        throw HallError("不能写入 " + path.string() + ": " + std::strerror(errno));
    bool written = ::fchmod(scratchFile.get(), mode) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(scratchFile.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    const int writeError = errno;
    written = written && ::fsync(scratchFile.get()) == 0;
    scratchFile.reset();
    if (!written) {
        std::filesystem::remove(file.scratch);
        throw HallError("不能写入 " + path.string() + ": " + std::strerror(writeError));
    }
    return file;
}

void discard(const std::vector<PreparedFile>& files)
{
    std::error_code ignored;
    for (const PreparedFile& file : files)
        std::filesystem::remove(file.scratch, ignored);
}

/** The seat's role as the server has it: none, one made by a hall set-up, or another's. */
enum class RoleOf
{
    None,
    Seat,
    Other
};

RoleOf roleOf(PgConnection& admin, const std::string& seat)
{
    PgResult found = admin.exec(
        "SELECT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid"
        " WHERE m.member = r.oid AND g.rolname = $2) FROM pg_roles r WHERE r.rolname = $1",
        PgParams{seat, std::string(kSeatGroup)});
    if (found.rows() == 0)
        return RoleOf::None;
    return found.text(0, 0) == "t" ? RoleOf::Seat : RoleOf::Other;
}

/**
 * What one seat's login may take of the server. A PC holds two connections, the sender's and
 * the rounds' watch (a copy of the program started beside another, or one restarted before
 * the server has seen the old connections go, two more). A transaction of the sender is one insert:
 * one left open, or a statement that runs on, is a PC stuck or a login misused, and ends. (A login
 * may change both times for its own session; what the board reads holds whatever it does.)
 */
void limitSeatRole(PgConnection& admin, const std::string& role)
{
    admin.exec("ALTER ROLE " + role + " CONNECTION LIMIT 4");
    admin.exec("ALTER ROLE " + role + " SET statement_timeout = '10s'");
    admin.exec("ALTER ROLE " + role + " SET idle_in_transaction_session_timeout = '5s'");
}

void checkPlan(const HallPlan& plan)
{
    std::set<std::string> seen;
    for (const std::string& seat : plan.seats) {
        if (!isSeatName(seat))
            throw HallError("座位名 \"" + seat +
                            "\" 无效: 以字母开头, 只用字母, 数字和 _, 最多 40 个");
        if (!seen.insert(seat).second)
            throw HallError("座位名 \"" + seat + "\" 在座位表里出现了两次");
    }
    for (const std::string& seat : plan.newPasswords)
        if (!seen.count(seat))
            throw HallError("要换新密码的座位 \"" + seat + "\" 不在座位表里");
    if (!plan.sinceUtc.empty() && !isUtcTime(plan.sinceUtc))
        throw HallError("比赛开始时间 \"" + plan.sinceUtc + "\" " + kUtcTimeForm);
}

} // namespace

std::vector<std::string> seatsOfList(const std::string& text)
{
    std::vector<std::string> seats;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        std::size_t first = 0;
        while (first < line.size() && std::isspace(static_cast<unsigned char>(line[first])))
            ++first;
        if (first < line.size())
            seats.push_back(line.substr(first));
    }
    return seats;
}

std::vector<SeatOutcome> setUpHall(PgConnection& admin, const HallPlan& plan)
{
    checkPlan(plan);
    migrateHall(admin);
    std::vector<SeatOutcome> outcomes;
    std::vector<PreparedFile> files;
    admin.exec("BEGIN");
    try {
        for (const std::string& seat : plan.seats) {
            const std::string role = admin.identifier(seat);
            const RoleOf existing = roleOf(admin, seat);
            // A role of the server's own (a teacher's login, an application's) is never taken
            // over: its password would be reset and its owner locked out.
            if (existing == RoleOf::Other)
                throw HallError("座位名 \"" + seat +
                                "\" 是比赛服务器上已有的用户, 不是比赛座位: 请换一个座位名");
            SeatOutcome outcome{seat, SeatOutcome::Password::Kept};
            std::string password;
            if (existing == RoleOf::None || plan.newPasswords.count(seat)) {
                outcome.password = SeatOutcome::Password::Made;
                password = randomPassword();
                char* verifier = libpq().PQencryptPasswordConn(admin.handle(), password.c_str(),
                                                               seat.c_str(), "scram-sha-256");
                if (verifier == nullptr)
                    throw HallError("不能为座位 " + seat +
                                    " 生成密码: " + libpq().PQerrorMessage(admin.handle()));
                const std::string hashed = verifier;
                libpq().PQfreemem(verifier);
                admin.exec((existing == RoleOf::None ? "CREATE ROLE " : "ALTER ROLE ") + role +
                           " LOGIN PASSWORD " + admin.literal(hashed));
            }
            limitSeatRole(admin, role);
            admin.exec("GRANT " + admin.identifier(kSeatGroup) + " TO " + role);
            admin.exec("INSERT INTO quarvel_hall.seats VALUES ($1) ON CONFLICT DO NOTHING",
                       PgParams{seat});

            const std::filesystem::path folder = std::filesystem::path(plan.folder) / seat;
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (error)
                throw HallError("不能建立文件夹 " + folder.string() + ": " + error.message());
            // libpq reads a password file only when no one else can.
            if (!password.empty())
                files.push_back(
                    prepareFile(folder / "Contest.pgpass", passwordFileLine(seat, password), 0600));
            outcomes.push_back(std::move(outcome));
        }
        // Each PC is told the hall's size, seats set up before included: its first logins
        // take their place in a window as wide as the hall needs (login_pacing.h).
        PgResult seats = admin.exec("SELECT count(*) FROM quarvel_hall.seats");
        const int hallSeats =
            static_cast<int>(std::min<long long>(std::stoll(seats.text(0, 0)), kMostHallSeats));
        for (const std::string& seat : plan.seats) {
            ContestSettings settings{plan.server, seat, "Contest.pgpass", plan.sinceUtc};
            settings.hallSeats = hallSeats;
            files.push_back(
                prepareFile(std::filesystem::path(plan.folder) / seat / kContestFileName,
                            contestFileText(settings), 0644));
        }
        admin.exec("COMMIT");
    } catch (...) {
        libpq().PQclear(libpq().PQexec(admin.handle(), "ROLLBACK"));
        discard(files);
        throw;
    }
    // Committed: each file takes its place; one that cannot is named with where it waits.
    for (const PreparedFile& file : files) {
        std::error_code error;
        std::filesystem::rename(file.scratch, file.path, error);
        if (error)
            throw HallError("不能写入 " + file.path.string() + " (" + error.message() +
                            "); 它的内容在 " + file.scratch.string() + ", 请改名为 " +
                            file.path.filename().string());
    }
    return outcomes;
}

std::string passwordFileLine(const std::string& seat, const std::string& password)
{
    return "*:*:*:" + escapedForPasswordFile(seat) + ":" + escapedForPasswordFile(password) + "\n";
}

} // namespace quarvel::hall
