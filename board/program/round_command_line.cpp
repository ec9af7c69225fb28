// The round commands' line: an action word, then its options, read by Qt's parser as Latin-1
// so that a title or a path comes back byte for byte.
#include "round_command.h"

#include "core/test_length.h"
#include "hall/contest_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <charconv>
#include <chrono>
#include <filesystem>

namespace quarvel::board {

namespace {

QString qtText(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytesOf(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

/** Each option of the round commands, with the actions that take it. */
struct RoundOption
{
    const char* name;
    bool create;
    bool extend;
};

constexpr RoundOption kRoundOptions[] = {
    {"hall", true, true},    {"title", true, false}, {"sample", true, false},
    {"minutes", true, true}, {"start", true, false}, {"roster", true, false},
};

/** "2026-12-17T09:00:00Z" in milliseconds since 1970; none for any other text. */
std::optional<std::int64_t> utcSecondOf(const std::string& text)
{
    if (text.size() != 20 || !hall::isUtcTime(text))
        return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    using namespace std::chrono;
    const sys_days day{year{number(0, 4)} / month{static_cast<unsigned>(number(5, 2))} /
                       static_cast<unsigned>(number(8, 2))};
    const auto time = day + hours{number(11, 2)} + minutes{number(14, 2)} + seconds{number(17, 2)};
    return duration_cast<milliseconds>(time.time_since_epoch()).count();
}

std::optional<int> minutesOf(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > core::kLongestTestMinutes)
        return std::nullopt;
    return value;
}

std::optional<std::string> fileProblem(const char* option, const std::string& path)
{
    std::error_code unknown;
    if (!std::filesystem::exists(path, unknown))
        return std::string("--") + option + " 的文件 " + path + " 不存在";
    if (std::filesystem::is_directory(path, unknown))
        return std::string("--") + option + " 的 " + path + " 是文件夹, 不是文件";
    return std::nullopt;
}

} // namespace

std::variant<RoundOptions, RoundLineError> roundCommandOf(const std::vector<std::string>& given)
{
    if (given.empty())
        return RoundLineError{"round 后面缺少命令: create, end, extend 或 list"};
    RoundOptions options;
    const std::string& word = given.front();
    if (word == "create")
        options.action = RoundAction::Create;
    else if (word == "end")
        options.action = RoundAction::End;
    else if (word == "extend")
        options.action = RoundAction::Extend;
    else if (word == "list")
        options.action = RoundAction::List;
    else
        return RoundLineError{"未知的轮次命令: " + word + " (可用: create, end, extend, list)"};

    QStringList arguments{QStringLiteral("quarvel-board")};
    for (std::size_t i = 1; i < given.size(); ++i)
        arguments << qtText(given[i]);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const RoundOption& option : kRoundOptions) {
        QCommandLineOption parsed(QString::fromLatin1(option.name));
        parsed.setValueName(QStringLiteral("value"));
        parser.addOption(parsed);
    }
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return RoundLineError{"round " + word + " 没有选项 --" + bytesOf(unknown.front())};
        return RoundLineError{"round " + word + ": " + bytesOf(parser.errorText())};
    }
    const auto isSet = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    const auto value = [&](const char* name) {
        return bytesOf(parser.value(QString::fromLatin1(name)));
    };
    for (const RoundOption& option : kRoundOptions) {
        const bool taken = options.action == RoundAction::Create ? option.create
                           : options.action == RoundAction::Extend
                               ? option.extend
                               : option.name == std::string("hall");
        if (isSet(option.name) && !taken)
            return RoundLineError{std::string("--") + option.name + " 不能用于 round " + word};
        if (isSet(option.name) && value(option.name).empty() && std::string(option.name) != "title")
            return RoundLineError{std::string("--") + option.name + " 后面缺少值"};
    }
    if (!isSet("hall"))
        return RoundLineError{"round " + word + " 还需要 --hall (组织者的连接串)"};
    options.conninfo = value("hall");

    const QStringList positional = parser.positionalArguments();
    const bool takesId =
        options.action == RoundAction::End || options.action == RoundAction::Extend;
    if (takesId && positional.isEmpty())
        return RoundLineError{"round " + word + " 还需要轮次编号 (见 round list)"};
    if (positional.size() > (takesId ? 1 : 0))
        return RoundLineError{"round " + word +
                              " 多了参数: " + bytesOf(positional.at(takesId ? 1 : 0))};
    if (takesId)
        options.roundId = bytesOf(positional.front());

    if (options.action == RoundAction::Create || options.action == RoundAction::Extend) {
        for (const char* needed : {"title", "sample", "minutes"}) {
            if (options.action == RoundAction::Extend && std::string(needed) != "minutes")
                continue;
            if (!isSet(needed))
                return RoundLineError{"round " + word + " 还需要 --" + needed};
        }
        const std::optional<int> minutes = minutesOf(value("minutes"));
        if (!minutes)
            return RoundLineError{"--minutes \"" + value("minutes") + "\" 不是分钟数 (1 到 " +
                                  std::to_string(core::kLongestTestMinutes) + " 之间的整数)"};
        options.minutes = *minutes;
    }
    if (options.action == RoundAction::Create) {
        options.title = value("title");
        options.sample = value("sample");
        if (const auto problem = fileProblem("sample", options.sample))
            return RoundLineError{*problem};
        if (isSet("roster")) {
            options.roster = value("roster");
            if (const auto problem = fileProblem("roster", options.roster))
                return RoundLineError{*problem};
        }
        if (isSet("start") && value("start") != "now") {
            options.startsAtMs = utcSecondOf(value("start"));
            if (!options.startsAtMs)
                return RoundLineError{"--start \"" + value("start") +
                                      "\" 不是 now, 也不是 UTC 时间 (请写成 2026-12-17T09:00:00Z)"};
        }
    }
    return options;
}

std::string roundUsage()
{
    return "      quarvel-board round create --title 标题 --sample 范文文件 --minutes 分钟 "
           "[--start now|2026-12-17T09:00:00Z] [--roster 名单.csv] --hall 连接串\n"
           "      quarvel-board round end 编号 --hall 连接串\n"
           "      quarvel-board round extend 编号 --minutes 分钟 --hall 连接串\n"
           "      quarvel-board round list --hall 连接串\n";
}

} // namespace quarvel::board
