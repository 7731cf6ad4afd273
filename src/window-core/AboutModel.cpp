#include "window-core/AboutModel.h"

#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace windowcore {

AboutContent aboutContent(const settings::Settings& inForce) {
    AboutContent about;
    about.title = results::aboutTitle();
    about.lines.push_back(results::aboutText());
    about.lines.push_back(text::gbk("以 MIT 许可证发布的自由软件"));
    if (inForce.platform.searchBase.empty())
        about.lines.push_back(text::gbk("平台地址：未设置（请在“设置…”中填写）"));
    else
        about.lines.push_back(text::gbk("平台地址：") + inForce.platform.searchBase);
    return about;
}

} // namespace windowcore
