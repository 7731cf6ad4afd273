#pragma once

#include <string>

#include "results/WindowPort.h"

// The texts the window starts with and the captions of the results list, in one place for
// every front end (the desktop window, kestrava-collect, the headless window). All GBK.
namespace results {

/// Caption of results-list column `column` (0 to 9): 序号, 商品标题, 月推广量, 月销量, 月支出佣金,
/// 剩余天数, 单价, 佣金, 佣金比率, 链接. The empty text outside.
const std::string& columnCaption(int column);

/// What box `box` holds when the window opens. The criteria are ASCII digits, the same bytes
/// in every encoding a terminal may use.
const std::string& initialBoxText(Box box);

/// What status bar part `part` (0 to 2) shows when the window opens; the empty text outside.
const std::string& initialStatusText(int part);

/// The main window's title: 欢迎使用Kestrava.
const std::string& windowTitle();

/// The menu bar's entries besides 历史: 设置… and 关于.
const std::string& settingsMenuCaption();
const std::string& aboutMenuCaption();

/// The menu bar's entry that opens the post template editor: 文案模板….
const std::string& templatesMenuCaption();

/// The menu bar's entries of the saved collections: 保存为定时采集… and 定时采集.
const std::string& saveWatchMenuCaption();
const std::string& watchesMenuCaption();

/// The menu bar's entry that ends a run under way: 停止采集.
const std::string& stopMenuCaption();

/// Status part 0 once a run was ended by 停止采集: 采集已停止！.
const std::string& runStoppedStatus();

/// Status part 0 at 开始采集 when the settings name no platform address, before 设置… opens:
/// what is missing and what to fill in.
const std::string& searchAddressMissingStatus();

/// Status part 0 at 在线获取 when the settings name no keyword server.
const std::string& keywordAddressMissingStatus();

/// What status bar part 1 says of a list of `rows` rows: 共采集到：N件宝贝.
std::string collectedCountText(long long rows);

/// The title of the 关于 box: 关于 Kestrava.
const std::string& aboutTitle();

/// The caption of the button that closes a message (关于, the run-failure notice): 确定.
const std::string& okButtonCaption();

/// What the 关于 box says: the program's name and version, "Kestrava 0.1.0".
const std::string& aboutText();

} // namespace results
