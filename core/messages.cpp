// The message texts are kept readable here as UTF-8 and turned into code page 936 once.
#include "messages.h"

namespace quarvel::core::messages {
#define QUARVEL_MESSAGE(name, utf8)                                                                \
    const AnsiString& name()                                                                       \
    {                                                                                              \
        static const AnsiString text = ansiFromUtf8(utf8);                                         \
        return text;                                                                               \
    }

QUARVEL_MESSAGE(nameRequired, "请输入测试者姓名,以便记录分数")
QUARVEL_MESSAGE(lengthRequired, "测试时间必须大于0分钟")
QUARVEL_MESSAGE(lengthTooLong, "测试时间不能超过35791394分钟")
QUARVEL_MESSAGE(nameNotStorable, "姓名不能以\"[\"或\";\"开头,不能含有\"=\",也不能只有空格")
QUARVEL_MESSAGE(testFinished, "已经按设定时间测试完毕")
QUARVEL_MESSAGE(contestGuard, "你正在参加比赛,请不要使用此功能")
QUARVEL_MESSAGE(mainCaption, "Quarvel打字测试软件")
QUARVEL_MESSAGE(restedCaption, "Zorvan打字比赛软件")
QUARVEL_MESSAGE(captionJoin, "--")
QUARVEL_MESSAGE(testingMark, "--正在测试...")
QUARVEL_MESSAGE(resultsSection, "成绩记录")

#undef QUARVEL_MESSAGE

AnsiString textFileTooLarge(const AnsiString& path, std::size_t capMegabytes)
{
    return ansiFromUtf8("文件\"") + path + ansiFromUtf8("\"太大,无法打开:范文和通知文件不能超过") +
           std::to_string(capMegabytes) + " MB";
}

AnsiString historyNotWritten(const AnsiString& path, const AnsiString& reason)
{
    return ansiFromUtf8("成绩历史\"") + path + ansiFromUtf8("\"无法写入(成绩已记入Note.ini):") +
           reason;
}

AnsiString historySetAside(const AnsiString& path, const AnsiString& newPath)
{
    return ansiFromUtf8("成绩历史\"") + path +
           ansiFromUtf8("\"已损坏或不是本程序的文件,已改名为\"") + newPath +
           ansiFromUtf8("\"保留,并新建了成绩历史");
}

AnsiString historyTooNew(const AnsiString& path, long long version)
{
    return ansiFromUtf8("成绩历史\"") + path + ansiFromUtf8("\"由更新版本的程序写成(版本") +
           std::to_string(version) + ansiFromUtf8("),本程序不能改动它,文件保持原样");
}

AnsiString historyUnreadable(const AnsiString& path, const AnsiString& reason)
{
    return ansiFromUtf8("无法读取成绩历史\"") + path + "\": " + reason;
}

} // namespace quarvel::core::messages
