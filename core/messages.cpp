// The message texts are kept readable here as UTF-8 and turned into code page 936 once.
#include "messages.h"

#include "typist_name.h"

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
QUARVEL_MESSAGE(roundEndedEarly, "比赛已提前结束, 测试到此为止")
QUARVEL_MESSAGE(contestGuard, "你正在参加比赛,请不要使用此功能")
QUARVEL_MESSAGE(mainCaption, "Quarvel打字测试软件")
QUARVEL_MESSAGE(restedCaption, "Zorvan打字比赛软件")
QUARVEL_MESSAGE(captionJoin, "--")
QUARVEL_MESSAGE(testingMark, "--正在测试...")
QUARVEL_MESSAGE(resultsSection, "成绩记录")
QUARVEL_MESSAGE(clipboardHistoryNotice,
                "本机的剪贴板历史记录(Win+V)开着, 它能把事先复制的文字一次粘贴. "
                "比赛中打字框不接受粘贴; 请监考老师按比赛说明关闭这一功能.")
QUARVEL_MESSAGE(recordChoice, "记录成绩")
QUARVEL_MESSAGE(resumeChoice, "继续测试")
QUARVEL_MESSAGE(discardChoice, "作废")
QUARVEL_MESSAGE(alsoIntoResults, "这次测试是中断的。是否也把它的成绩记入Note.ini?")
QUARVEL_MESSAGE(intoResultsChoice, "记入Note.ini")
QUARVEL_MESSAGE(notIntoResultsChoice, "只记入成绩历史")
QUARVEL_MESSAGE(sampleChangedSinceTest,
                "这次测试的范文已经改动或不在了,不能继续测试,只能记录成绩或作废")
QUARVEL_MESSAGE(savedLengthUnfit, "设定时间不对")
QUARVEL_MESSAGE(savedTimeLeftUnfit, "剩余时间超出了设定时间")
QUARVEL_MESSAGE(savedNameUnfit, "姓名不能记录")
QUARVEL_MESSAGE(savedSampleUnfit, "范文已经改动或不在了, 成绩无法按范文核对")
QUARVEL_MESSAGE(confirmQuitDuringTest, "测试正在进行。确定要退出测试吗?")
QUARVEL_MESSAGE(quitChoice, "退出")
QUARVEL_MESSAGE(keepTestingChoice, "继续测试")

#undef QUARVEL_MESSAGE

AnsiString nameNotShown()
{
    return ansiFromUtf8("姓名最多" + std::to_string(kLongestName) +
                        "个字,不能含有控制字符或看不见的字符");
}

AnsiString resultsNotWritable(const AnsiString& path)
{
    return ansiFromUtf8("成绩文件\"") + path +
           ansiFromUtf8("\"不能写入,这次测试的成绩将无法记录,测试没有开始。"
                        "请老师或管理员给程序所在的文件夹写入的权限后再开始测试。");
}

AnsiString textFileTooLarge(const AnsiString& path, std::size_t capMegabytes)
{
    return ansiFromUtf8("文件\"") + path + ansiFromUtf8("\"太大,无法打开:范文和通知文件不能超过") +
           std::to_string(capMegabytes) + " MB";
}

AnsiString unfitUnfinishedOffer(const AnsiString& name, const AnsiString& reason)
{
    return ansiFromUtf8("上次的测试没有完成: ") + name + ansiFromUtf8(", 但保存下来的内容对不上(") +
           reason + ansiFromUtf8("), 只能作废。");
}

AnsiString unfinishedOffer(const AnsiString& name, long long secondsRun, long long secondsLeft)
{
    const auto clock = [](long long seconds) {
        return std::to_string(seconds / 60) + ansiFromUtf8("分") + std::to_string(seconds % 60) +
               ansiFromUtf8("秒");
    };
    return ansiFromUtf8("上次的测试没有完成: ") + name + ansiFromUtf8(", 已测") +
           clock(secondsRun) + ansiFromUtf8(", 还剩") + clock(secondsLeft) +
           ansiFromUtf8("。请选择如何处理:");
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
