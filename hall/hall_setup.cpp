// Passwords are made here and leave only twice: hashed (SCRAM) to the server, and in the
// seat's password file. No statement the server could log carries one in the clear.
#include "hall_setup.h"

#include "hall_error.h"
#include "hall_schema.h"
#include "pg_connection.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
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

void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode)
{
    const std::filesystem::path scratch = path.string() + ".new";
    {
        std::ofstream file(scratch, std::ios::binary | std::ios::trunc);
        ::chmod(scratch.c_str(), mode);
        file << text;
        file.close();
        if (!file)
            throw HallError("不能写入 " + path.string());
    }
    std::error_code error;
    std::filesystem::rename(scratch, path, error);
    if (error)
        throw HallError("不能写入 " + path.string() + ": " + error.message());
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

std::vector<SeatLogin> setUpHall(PgConnection& admin, const std::vector<std::string>& seats)
{
    std::set<std::string> seen;
    for (const std::string& seat : seats) {
        if (!isSeatName(seat))
            throw HallError("座位名 \"" + seat +
                            "\" 无效: 以字母开头, 只用字母, 数字和 _, 最多 40 个");
        if (!seen.insert(seat).second)
            throw HallError("座位名 \"" + seat + "\" 在座位表里出现了两次");
    }
    migrateHall(admin);
    std::vector<SeatLogin> logins;
    admin.exec("BEGIN");
    try {
        for (const std::string& seat : seats) {
            SeatLogin login{seat, randomPassword()};
            char* verifier = libpq().PQencryptPasswordConn(admin.handle(), login.password.c_str(),
                                                           seat.c_str(), "scram-sha-256");
            if (verifier == nullptr)
                throw HallError("不能为座位 " + seat +
                                " 生成密码: " + libpq().PQerrorMessage(admin.handle()));
            const std::string hashed = verifier;
            libpq().PQfreemem(verifier);
            const std::string role = admin.identifier(seat);
            PgResult exists =
                admin.exec("SELECT 1 FROM pg_roles WHERE rolname = $1", PgParams{seat});
            admin.exec((exists.rows() ? "ALTER ROLE " : "CREATE ROLE ") + role +
                       " LOGIN PASSWORD " + admin.literal(hashed));
            admin.exec("GRANT " + admin.identifier(kSeatGroup) + " TO " + role);
            admin.exec("INSERT INTO quarvel_hall.seats VALUES ($1) ON CONFLICT DO NOTHING",
                       PgParams{seat});
            logins.push_back(std::move(login));
        }
        admin.exec("COMMIT");
    } catch (...) {
        libpq().PQclear(libpq().PQexec(admin.handle(), "ROLLBACK"));
        throw;
    }
    return logins;
}

std::string passwordFileLine(const SeatLogin& login)
{
    return "*:*:*:" + escapedForPasswordFile(login.seat) + ":" +
           escapedForPasswordFile(login.password) + "\n";
}

void writeSeatFiles(const std::string& folder, const std::string& server,
                    const std::string& sinceUtc, const SeatLogin& login)
{
    const std::filesystem::path seatFolder = std::filesystem::path(folder) / login.seat;
    std::error_code error;
    std::filesystem::create_directories(seatFolder, error);
    if (error)
        throw HallError("不能建立文件夹 " + seatFolder.string() + ": " + error.message());
    ContestSettings settings{server, login.seat, "Contest.pgpass", sinceUtc};
    writeFile(seatFolder / kContestFileName, contestFileText(settings), 0644);
    // libpq reads a password file only when no one else can.
    writeFile(seatFolder / "Contest.pgpass", passwordFileLine(login), 0600);
}

} // namespace quarvel::hall
