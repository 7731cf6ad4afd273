#include "history/FileCheck.h"

#include <array>
#include <fstream>
#include <system_error>

#include "history/HistoryStore.h"
#include "history/Schema.h"
#include "os/PathText.h"

namespace history {
namespace {

namespace fs = std::filesystem;

// Bytes 18 and 19 of an SQLite file's header are 2 when it is in WAL mode.
constexpr std::size_t kModeBytesEnd = 20;

bool inWalMode(const fs::path& file) {
    std::array<char, kModeBytesEnd> head{};
    std::ifstream in(file, std::ios::binary);
    return in.read(head.data(), head.size()) && head[18] == 2 && head[19] == 2;
}

} // namespace

OpenOutcome checkHistoryFile(const fs::path& file, Database& probe, OlderFiles olderFiles) {
    const std::string name = os::utf8Path(file);
    const auto left = [&name](OpenStatus status, const std::string& reason, const char* chineseReason,
                              bool startAnew = false) {
        return OpenOutcome{
            status,
            name + " " + reason + "; it is left as it is" + (startAnew ? " (remove it to start a new history)" : ""),
            name + " " + chineseReason + "；文件保持原样" + (startAnew ? "（删除它即可重新开始记录）" : "")};
    };

    // Every history file is made whole, with its schema, before it takes its name (see
    // HistoryStore::open), so a file of no bytes is no history, whoever made it: SQLite would
    // take it for a new database, but writing there could fill another program's file that is
    // about to get its first page, and a file the user emptied by mistake would quietly
    // become a new history. It is refused like any other file that is not ours.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return {OpenStatus::Failed, "cannot read " + name + ": " + error.message(),
                "无法读取 " + name + "：" + error.message()};
    if (size == 0)
        return left(OpenStatus::NotADatabase, "is empty (0 bytes), not a Kestrava history",
                    "是空文件（0 字节），不是 Kestrava 的采集记录", true);

    // A read-only connection still creates the log and shared-memory files beside a file in
    // WAL mode. When the log is not there, nobody is writing the file, and it is read as it
    // lies; when it is there, its writer made them already.
    fs::path log = file;
    log += "-wal";
    const bool asItLies = inWalMode(file) && !fs::exists(log, error);
    if (!probe.openReadOnly(file, asItLies))
        return {OpenStatus::Failed, "cannot open " + name + ": " + probe.lastError(),
                "无法打开 " + name + "：" + probe.lastError()};
    probe.setBusyTimeout(HistoryStore::kBusyTimeoutMs);
    const SchemaFinding finding = examineSchema(probe);
    probe.close();
    switch (finding.kind) {
    case SchemaFinding::Kind::Ours:
        if (finding.version < kSchemaVersion && olderFiles == OlderFiles::Refuse)
            return {OpenStatus::OlderSchema,
                    name + " holds the history of an earlier version of Kestrava; the next collection run brings it "
                           "up to date (once, which may take a minute for a large history)",
                    name +
                        " 是旧版本 Kestrava 的采集记录；下次采集时会把它更新（只更新一次，记录很多时可能需要一分钟）"};
        return {OpenStatus::Opened, {}, {}};
    case SchemaFinding::Kind::Newer:
        return left(OpenStatus::NewerSchema, finding.reason, "由更新版本的 Kestrava 写入，本版本不能使用");
    case SchemaFinding::Kind::Empty:
        return left(OpenStatus::NotADatabase, finding.reason, "是空数据库，不是 Kestrava 的采集记录", true);
    case SchemaFinding::Kind::Foreign:
        return left(OpenStatus::NotADatabase, finding.reason, "不是 Kestrava 的采集记录");
    case SchemaFinding::Kind::Unreadable:
        break;
    }
    const OpenStatus status = probe.lastErrorIsCorruption() ? OpenStatus::NotADatabase : OpenStatus::Failed;
    return {status, name + " cannot be read as a history database: " + probe.lastError(),
            status == OpenStatus::NotADatabase ? name + " 无法作为采集记录数据库读取：文件已损坏或不是数据库"
                                               : name + " 无法作为采集记录数据库读取：" + probe.lastError()};
}

} // namespace history
