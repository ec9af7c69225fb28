// The arguments go through Qt's parser as Latin-1, one character a byte, so that a path or a
// title comes back byte for byte as it was given, UTF-8 or not.
#include "board_command_line.h"

#include "hall/contest_settings.h"
#include "hall/round_rows.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <charconv>
#include <filesystem>
#include <string_view>

namespace quarvel::board {

namespace {

struct OptionText
{
    const char* name;
    const char* shortName;   ///< or nullptr
    const char* valueName;   ///< nullptr: the option takes no value
    const char* description; ///< for --help
};

constexpr OptionText kOptions[] = {
    {"help", "h", nullptr, "显示本帮助"},
    {"version", "v", nullptr, "显示版本"},
    {"export", nullptr, "文件", "不开窗口, 把排名导出到 .csv, .xlsx 或 .pdf 文件"},
    {"best", nullptr, nullptr, "导出时每人取最好的一次测试, 而不是最近的一次"},
    {"gbk", nullptr, nullptr, "CSV 用代码页 936 (GBK), 而不是带 BOM 的 UTF-8"},
    {"title", nullptr, "标题", "PDF 每页上方的标题"},
    {"hall", nullptr, "连接串", "加上比赛大厅服务器上的成绩 (以组织者登录)"},
    {"round", nullptr, "编号",
     "导出时只取大厅这一比赛轮次的成绩, 以轮次名称为标题 (见 round list)"},
    {"group", nullptr, "组别", "导出时只取这一轮名单上这一组别的成绩 (与 --round 同用)"},
    {"hall-setup", nullptr, "连接串",
     "建立比赛大厅: 服务器上的表和每个座位的登录, 每个座位的 Contest.ini 和密码文件"},
    {"seats", nullptr, "座位表", "座位表文件: 每行一个座位, # 之后是注释"},
    {"out", nullptr, "文件夹", "每个座位的文件写到 文件夹/<座位>/"},
    {"pc-server", nullptr, "连接串", "座位电脑连接服务器用的连接串 (默认: 组织者的, 去掉登录)"},
    {"since", nullptr, "时间",
     "只上传这个 UTC 时间及以后完成的测试: 2026-12-16 或 2026-12-16T08:00:00Z"},
    {"new-password", nullptr, "座位...", "给这些座位换新密码 (其余座位沿用原密码)"},
    {"samples", nullptr, "文件夹",
     "范文文件夹: 按 SHA-256 找到每次测试的范文, 用来核对成绩 (各来源程序文件夹中的 Text "
     "也会用到)"},
    {"speed-limit", nullptr, "字/分", "持续速度超过这个值 (每分钟字数) 就标记, 默认 350"},
    {"verified-only", nullptr, nullptr, "只排已核对且没有标记的成绩 (按键记录证明无误的)"},
    {"typist-pages", nullptr, nullptr,
     "导出 .pdf 时每人一页成绩单: 成绩, 每分钟速度, 最常打错的字 (取自成绩历史的按键记录)"},
    {"certificates", nullptr, "名数",
     "导出 .pdf 时给排名前这么多名每人一页奖状: 标题, 姓名, 名次, 得分, 日期"},
    {"classes", nullptr, "名单",
     "导出时按班级排名: 名单 CSV 每行 姓名,班级 (UTF-8 或 GBK); .csv 和 .pdf 加上班级一列, "
     ".xlsx 每个班级一张工作表"},
    {"by-group", nullptr, nullptr,
     "导出时按这一轮名单上的组别各排名次 (与 --round 同用); .pdf 每组从新的一页开始"},
};

/** Options that only the export reads, and only the hall's set-up. */
constexpr const char* kExportOnly[] = {"best",         "gbk",     "title",
                                       "round",        "group",   "typist-pages",
                                       "certificates", "classes", "by-group"};
constexpr const char* kHallSetupOnly[] = {"seats", "out", "pc-server", "since", "new-password"};
/** What the set-up has no use for: it reads no results. */
constexpr const char* kNotWithHallSetup[] = {
    "export", "best",  "gbk",           "title",        "hall",         "samples", "speed-limit",
    "round",  "group", "verified-only", "typist-pages", "certificates", "classes", "by-group"};

constexpr const char* kNewPassword = "new-password";

QString qtText(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytesOf(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

/** The option's name as an argument names it (--export=x, -export), without its value. */
std::string_view nameIn(std::string_view argument)
{
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool isOptionLike(const std::string& argument)
{
    return argument.starts_with('-') && argument != "-" && argument != "--";
}

const OptionText* optionOf(const std::string& argument)
{
    if (!isOptionLike(argument))
        return nullptr;
    const std::string_view name = nameIn(argument);
    for (const OptionText& option : kOptions)
        if (name == option.name || (option.shortName && name == option.shortName))
            return &option;
    return nullptr;
}

std::string missingValue(const OptionText& option)
{
    std::string value = option.valueName;
    if (value.ends_with("..."))
        value.resize(value.size() - 3);
    return std::string("--") + option.name + " 后面缺少" + value;
}

/**
 * The arguments for Qt's parser. --new-password takes the seats after it up to the next
 * option, as it always has (--new-password A02 A07): each becomes a value of its own.
 */
std::variant<QStringList, CommandLineError> parserArguments(const std::vector<std::string>& given)
{
    QStringList arguments{QStringLiteral("quarvel-board")};
    bool positionalOnly = false;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string& argument = given[i];
        const OptionText* option = positionalOnly ? nullptr : optionOf(argument);
        positionalOnly = positionalOnly || argument == "--";
        const bool valueAttached = argument.find('=') != std::string::npos;
        if (option && std::string_view(option->name) == kNewPassword && !valueAttached) {
            std::size_t next = i + 1;
            for (; next < given.size() && !given[next].starts_with("--"); ++next)
                arguments << qtText(argument) << qtText(given[next]);
            if (next == i + 1)
                return CommandLineError{missingValue(*option)};
            i = next - 1;
            continue;
        }
        arguments << qtText(argument);
        // A value is whatever follows its option, "--" or "--new-password" too.
        if (option && option->valueName && !valueAttached && i + 1 < given.size())
            arguments << qtText(given[++i]);
    }
    return arguments;
}

/** What Qt's parser refused, said with the argument as it was written. */
std::string parseError(const QCommandLineParser& parser, const std::vector<std::string>& given)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const std::string name = bytesOf(unknown.front());
        for (const std::string& argument : given)
            if (isOptionLike(argument) && nameIn(argument) == name)
                return "未知选项: " + argument.substr(0, argument.find('='));
        return "未知选项: --" + name;
    }
    for (std::size_t i = 0; i < given.size() && given[i] != "--"; ++i) {
        const OptionText* option = optionOf(given[i]);
        if (!option)
            continue;
        const bool valueAttached = given[i].find('=') != std::string::npos;
        if (!option->valueName && valueAttached)
            return std::string("--") + option->name + " 不带值: " + given[i];
        if (option->valueName && !valueAttached && i + 1 == given.size())
            return missingValue(*option);
        if (option->valueName && !valueAttached)
            ++i;
    }
    return bytesOf(parser.errorText());
}

/** How many columns a UTF-8 text takes on a terminal: a Chinese character takes two. */
std::size_t columnsOf(std::string_view text)
{
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        columns += byte >= 0xE0 ? 2 : 1;
    }
    return columns;
}

/** What Qt's parser found, asked for by the option's name, in the bytes given. */
class ParsedLine
{
public:
    explicit ParsedLine(const QCommandLineParser& parser) : m_parser(parser) {}

    bool isSet(const char* name) const { return m_parser.isSet(QString::fromLatin1(name)); }
    std::string value(const char* name) const
    {
        return bytesOf(m_parser.value(QString::fromLatin1(name)));
    }
    std::vector<std::string> values(const char* name) const
    {
        return bytesOfEach(m_parser.values(QString::fromLatin1(name)));
    }
    std::vector<std::string> sources() const { return bytesOfEach(m_parser.positionalArguments()); }

private:
    static std::vector<std::string> bytesOfEach(const QStringList& texts)
    {
        std::vector<std::string> bytes;
        for (const QString& text : texts)
            bytes.push_back(bytesOf(text));
        return bytes;
    }

    const QCommandLineParser& m_parser;
};

BoardCommand hallSetupOf(const ParsedLine& line)
{
    for (const char* name : kNotWithHallSetup)
        if (line.isSet(name))
            return CommandLineError{std::string("--") + name + " 不能与 --hall-setup 同用"};
    if (const auto sources = line.sources(); !sources.empty())
        return CommandLineError{"--hall-setup 不读成绩来源: " + sources.front()};
    for (const char* name : {"seats", "out"})
        if (!line.isSet(name))
            return CommandLineError{std::string("--hall-setup 还需要 --") + name};
    HallSetupOptions options;
    options.conninfo = line.value("hall-setup");
    options.seats = line.value("seats");
    options.out = line.value("out");
    options.pcServer = line.value("pc-server");
    options.since = line.value("since");
    for (const std::string& seat : line.values(kNewPassword))
        options.newPasswords.insert(seat);
    // Checked here too, so that a slip is told before the server is touched.
    if (!options.since.empty() && !hall::isUtcTime(options.since))
        return CommandLineError{"--since \"" + options.since + "\" " + hall::kUtcTimeForm};
    std::error_code unknown;
    if (!std::filesystem::exists(options.seats, unknown))
        return CommandLineError{"--seats 的座位表 " + options.seats + " 不存在"};
    if (std::filesystem::is_directory(options.seats, unknown))
        return CommandLineError{"--seats 的 " + options.seats + " 是文件夹, 不是座位表"};
    return options;
}

/** The check's options, or what is wrong with them. */
std::variant<CheckOptions, CommandLineError> checkOf(const ParsedLine& line)
{
    CheckOptions check;
    check.samples = line.value("samples");
    check.verifiedOnly = line.isSet("verified-only");
    if (!line.isSet("speed-limit"))
        return check;
    const std::string text = line.value("speed-limit");
    double limit = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (error != std::errc() || end != text.data() + text.size() || !(limit >= 1) || limit > 1e6)
        return CommandLineError{"--speed-limit \"" + text +
                                "\" 不是每分钟字数 (1 到 1000000 之间的数)"};
    check.speedLimit = limit;
    return check;
}

BoardCommand exportOf(const ParsedLine& line)
{
    ExportOptions options;
    options.path = line.value("export");
    const auto format = exportFormatOf(options.path);
    if (!format)
        return CommandLineError{"不支持的导出格式: " + options.path + " (可用: .csv .xlsx .pdf)"};
    options.format = *format;
    // Refused rather than passed by: a script that asks for a GBK workbook or a titled CSV
    // would otherwise believe it got one.
    if (line.isSet("title") && options.format == ExportFormat::Csv)
        return CommandLineError{"--title 不用于 CSV 导出 (CSV 文件没有标题): " + options.path};
    if (line.isSet("gbk") && options.format != ExportFormat::Csv)
        return CommandLineError{"--gbk 只用于 CSV 导出: " + options.path};
    options.title = line.value("title");
    options.best = line.isSet("best");
    options.gbk = line.isSet("gbk");
    options.hall = line.value("hall");
    options.roundId = line.value("round");
    options.group = line.value("group");
    // Told before the server is touched: a round is only the hall's, and a slip in its id
    // would otherwise read as a round the server does not know.
    if (line.isSet("round") && options.hall.empty())
        return CommandLineError{"--round 还需要 --hall (组织者的连接串)"};
    if (line.isSet("round") && !hall::isRoundId(options.roundId))
        return CommandLineError{"--round \"" + options.roundId + "\" 不是轮次编号 (见 round list)"};
    if (line.isSet("group") && !line.isSet("round"))
        return CommandLineError{"--group 还需要 --round (组别是一轮名单上的)"};
    options.typistPages = line.isSet("typist-pages");
    if (options.typistPages && options.format != ExportFormat::Pdf)
        return CommandLineError{"--typist-pages 只能导出到 .pdf 文件: " + options.path};
    if (line.isSet("certificates")) {
        const std::string text = line.value("certificates");
        int places = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), places);
        if (error != std::errc() || end != text.data() + text.size() || places < 1 ||
            places > 100000)
            return CommandLineError{"--certificates \"" + text +
                                    "\" 不是名数 (1 到 100000 之间的整数)"};
        if (options.format != ExportFormat::Pdf)
            return CommandLineError{"--certificates 只能导出到 .pdf 文件: " + options.path};
        if (options.typistPages)
            return CommandLineError{"--certificates 不能与 --typist-pages 同用"};
        options.certificates = places;
    }
    options.classes = line.value("classes");
    if (line.isSet("classes") && line.isSet("round"))
        return CommandLineError{"--classes 不能与 --round 同用 (轮次按名单上的组别)"};
    options.byGroup = line.isSet("by-group");
    if (options.byGroup && !line.isSet("round"))
        return CommandLineError{"--by-group 还需要 --round (组别是一轮名单上的)"};
    for (const char* grouped : {"classes", "by-group"}) {
        if (line.isSet(grouped) && options.typistPages)
            return CommandLineError{std::string("--") + grouped + " 不能与 --typist-pages 同用"};
        if (line.isSet(grouped) && options.certificates > 0)
            return CommandLineError{std::string("--") + grouped + " 不能与 --certificates 同用"};
    }
    options.sources = line.sources();
    auto check = checkOf(line);
    if (const auto* error = std::get_if<CommandLineError>(&check))
        return *error;
    options.check = std::get<CheckOptions>(check);
    return options;
}

BoardCommand windowOf(const ParsedLine& line)
{
    for (const char* name : kExportOnly)
        if (line.isSet(name))
            return CommandLineError{std::string("--") + name + " 只用于 --export"};
    auto check = checkOf(line);
    if (const auto* error = std::get_if<CommandLineError>(&check))
        return *error;
    return WindowOptions{line.value("hall"), line.sources(), std::get<CheckOptions>(check)};
}

} // namespace

BoardCommand boardCommandOf(const std::vector<std::string>& given)
{
    if (!given.empty() && given.front() == "round") {
        auto round = roundCommandOf({given.begin() + 1, given.end()});
        if (const auto* error = std::get_if<RoundLineError>(&round))
            return CommandLineError{error->message};
        return std::get<RoundOptions>(round);
    }
    auto prepared = parserArguments(given);
    if (const auto* error = std::get_if<CommandLineError>(&prepared))
        return *error;

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const OptionText& text : kOptions) {
        QStringList names;
        if (text.shortName)
            names << QString::fromLatin1(text.shortName);
        names << QString::fromLatin1(text.name);
        QCommandLineOption option(names);
        if (text.valueName)
            option.setValueName(QString::fromUtf8(text.valueName));
        parser.addOption(option);
    }
    if (!parser.parse(std::get<QStringList>(prepared)))
        return CommandLineError{parseError(parser, given)};

    const ParsedLine line(parser);
    if (line.isSet("help"))
        return ShowHelp{};
    if (line.isSet("version"))
        return ShowVersion{};
    // An empty value is as good as none; an empty title is a title.
    for (const OptionText& option : kOptions)
        if (option.valueName && std::string_view(option.name) != "title")
            for (const std::string& value : line.values(option.name))
                if (value.empty())
                    return CommandLineError{missingValue(option)};
    if (line.isSet("hall-setup"))
        return hallSetupOf(line);
    for (const char* name : kHallSetupOnly)
        if (line.isSet(name))
            return CommandLineError{std::string("--") + name + " 只用于 --hall-setup"};
    return line.isSet("export") ? exportOf(line) : windowOf(line);
}

std::string boardUsage()
{
    return "用法: quarvel-board [--samples 文件夹] [--speed-limit 字/分] [--verified-only] "
           "[成绩文件或成绩历史...]\n"
           "      quarvel-board --export 文件.csv|.xlsx|.pdf [--best] [--gbk] "
           "[--title 标题] [--samples 文件夹] [--speed-limit 字/分] [--verified-only] "
           "[成绩文件或成绩历史...]\n"
           "      quarvel-board --export 文件.pdf --typist-pages [--best] [--title 标题] "
           "[--samples 文件夹] [成绩文件或成绩历史...]\n"
           "      quarvel-board --export 文件.pdf --certificates 名数 [--best] [--title 标题] "
           "[成绩文件或成绩历史...]\n"
           "      quarvel-board --export 文件.csv|.xlsx|.pdf --classes 名单 [--best] [--gbk] "
           "[成绩文件或成绩历史...]\n"
           "      quarvel-board --hall 连接串 [--export ... [--round 编号 [--group 组别] "
           "[--by-group]]] [成绩文件或成绩历史...]\n"
           "      quarvel-board --hall-setup 连接串 --seats 座位表 --out 文件夹 "
           "[--pc-server 连接串] [--since 时间] [--new-password 座位...]\n" +
           roundUsage() + "      quarvel-board --help | --version\n";
}

std::string boardHelp()
{
    std::string text = boardUsage() + "\n"
                                      "成绩来源: 成绩文件 (Note.ini), 成绩历史 (History.db), "
                                      "或一台电脑的程序文件夹, 或放着这些文件夹的文件夹\n\n"
                                      "选项:\n";
    constexpr std::size_t kNameColumns = 32;
    for (const OptionText& option : kOptions) {
        std::string names =
            option.shortName ? std::string("  -") + option.shortName + ", " : std::string("      ");
        names += std::string("--") + option.name;
        if (option.valueName)
            names += std::string(" <") + option.valueName + ">";
        const std::size_t columns = columnsOf(names);
        names += columns < kNameColumns ? std::string(kNameColumns - columns, ' ') : "  ";
        text += names + option.description + "\n";
    }
    return text + "\n"
                  "比赛轮次 (round): 一篇范文, 一个时长, 全场同一时刻开始; 范文在服务器时钟到达"
                  "开始时间后才发给座位\n"
                  "  create   建立轮次: --title 标题, --sample 范文文件 (纯文本或 RTF),"
                  " --minutes 分钟,\n"
                  "           --start now (默认) 或 UTC 时间, --roster 名单 CSV (座位,姓名,组别)\n"
                  "  end      立即结束轮次 (未开始的轮次就此取消)\n"
                  "  extend   给进行中或未开始的轮次加 --minutes 分钟\n"
                  "  list     列出所有轮次: 编号, 开始时间 (UTC), 分钟, 状态, 有无名单, 标题\n";
}

std::string boardVersion()
{
    return std::string("quarvel-board ") + QUARVEL_VERSION + "\n";
}

} // namespace quarvel::board
