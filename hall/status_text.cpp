// The corner stays short (a window of the default width must show it whole); the tooltip says
// what each count means and why, in full.
#include "status_text.h"

namespace quarvel::hall {

StatusText statusText(const HallStatus& status, const std::string& sinceUtc)
{
    const std::string waiting = std::to_string(status.waiting);
    StatusText text;
    if (status.problem.empty()) {
        text.corner = status.waiting == 0 ? "已上传" : "待上传 " + waiting;
        text.tooltip =
            status.waiting == 0 ? "每个测试都已在比赛服务器上" : waiting + " 个测试正在上传";
    } else {
        // A server that answered and said no is not a network fault, and is mended elsewhere.
        const std::string why = status.settingsWrong ? "比赛设置有误"
                                : status.connected   ? "比赛服务器拒绝"
                                                     : "未连上比赛服务器";
        text.corner = status.waiting == 0 ? why : "待上传 " + waiting + " (" + why + ")";
        text.tooltip =
            (status.waiting == 0 ? std::string() : waiting + " 个测试保存在本机, 等待上传. ") +
            status.problem;
    }
    if (status.setAside > 0) {
        text.corner += " 拒收 " + std::to_string(status.setAside);
        text.tooltip += "\n" + std::to_string(status.setAside) +
                        " 个测试被比赛服务器拒收, 只保存在本机, 不再上传. 最近一次的原因: " +
                        status.setAsideReason;
    }
    if (status.keptHome > 0) {
        text.corner += " 赛前 " + std::to_string(status.keptHome);
        text.tooltip += "\n" + std::to_string(status.keptHome) + " 个测试完成于比赛开始 (" +
                        sinceUtc + ") 之前, 留在本机, 不上传";
    }
    return text;
}

} // namespace quarvel::hall
