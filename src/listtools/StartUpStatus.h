#pragma once

#include <optional>
#include <string>

#include "settings/SettingsFile.h"

// The status texts a window shows when its start-up met problems, for every desktop front end.
// All GBK.
namespace listtools {

/// Status part 0 when the settings file cannot be used, for example
/// "设置文件有误：第3行 pace.retries：…；本次使用默认设置".
std::string settingsProblemStatus(const settings::FileProblem& problem);

/// Status part 0 after a start-up without the per-user folder.
std::string userFolderUnavailableStatus();

/// Status part 0 when 设置… could not save the file: the new values hold for this run only.
std::string settingsNotSavedStatus();

/// What went wrong at start-up, in the order the user needs it (the settings file, the user
/// folder, the filter keyword file), joined by "；"; empty when nothing did.
std::string startUpProblemStatus(const std::optional<settings::FileProblem>& settingsProblem,
                                 bool userFolderUnavailable, bool keywordFileUnreadable);

} // namespace listtools
