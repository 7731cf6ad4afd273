#pragma once

#include <filesystem>
#include <string>

#include "results/WindowPort.h"
#include "web/PlainGet.h"

namespace listtools {

/// The filter keyword file under the program directory: data/filtration.ini. It holds the
/// keyword list byte for byte (GBK, keywords separated by "|"); despite its name it is no INI
/// file.
std::filesystem::path filterKeywordFile(const std::filesystem::path& programDirectory);

/// How the start-up load went.
enum class LoadOutcome {
    Loaded,
    NoFile,
    Unreadable, // the file is there but cannot be read (a folder, no permission, a read error)
};

/// The start-up load: puts the file's bytes up to the first NUL into 编辑框_高佣过滤关键词.
/// A missing or unreadable file gives an empty box; the front end tells the user about an
/// unreadable one (unreadableFileStatus()), a missing one is no fault.
LoadOutcome loadFilterKeywords(results::WindowPort& window, const std::filesystem::path& programDirectory);

/// Status part 0 after a start-up whose keyword file could not be read (GBK).
std::string unreadableFileStatus();

/// Number of keywords in a list by the splitting rule (pieces between "|", no empty last
/// piece after a trailing separator; an empty list has none).
int countFilterKeywords(const std::string& keywordList);

/// The address of the keyword list on the keyword server at `baseUrl`.
std::string filterKeywordUrl(const std::string& baseUrl);

/// The first step of the fetch, on the window's thread: status part 0 tells that the fetch
/// is under way.
void beginFilterKeywordFetch(results::WindowPort& window);

/// The download itself: a plain GET of filterKeywordUrl(baseUrl), through `proxy` when it
/// names one. It may run on any thread and honours that thread's web::ScopedAbortFlag.
web::PlainGetResult downloadFilterKeywords(const std::string& baseUrl, const settings::Proxy& proxy = {});

/// How a fetch ended.
enum class FetchOutcome {
    Stored,        // in the box and in the keyword file
    RequestFailed, // box and file unchanged
    NotSaved,      // in the box, but the keyword file could not be written
};

/// The last step of the fetch, on the window's thread. A successful answer (even an empty
/// one) is cut at the first NUL, put into the box, written whole to the keyword file and
/// counted in status part 1; status part 0 says whether the file was written. A failed
/// request leaves the box and the file as they were and says so in status parts 0 and 1.
FetchOutcome finishFilterKeywordFetch(results::WindowPort& window, const std::filesystem::path& programDirectory,
                                      const web::PlainGetResult& answer);

/// The whole fetch in one call on the calling thread: begin, download, finish.
FetchOutcome fetchFilterKeywords(results::WindowPort& window, const std::filesystem::path& programDirectory,
                                 const std::string& baseUrl, const settings::Proxy& proxy = {});

} // namespace listtools
