/*
 * Runs the link export against a recording window and real files in temporary folders, then
 * compares bytes, folder entries, status texts and returned links. A test fills the window's list
 * through addRows, queues the path the save dialog will answer with, and calls exportLinks, which
 * writes to that path. The answer must be queued before the call, and status histories are copied
 * beforehand so that a later comparison shows whether the export said anything. The failure cases
 * change state outside the window, namely folder permissions and the process's file-size limit,
 * and put it back around the single call that needs it.
 */
#include "listtools/LinkExport.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listtools/Filters.h"
#include "os/WholeFile.h"
#include "results/ColumnSnapshot.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace {

namespace fs = std::filesystem;
using results::Row;

// Appends to what the list already holds, so a second call extends the earlier rows. Links without
// a matching commission get "0". A snapshot, if given, is refreshed inside the same withList call,
// after the last append, so that it matches the list when a filter uses it.
void addRows(testsupport::RecordingWindow& window, const std::vector<std::string>& links,
             results::ColumnSnapshot* snapshot = nullptr, const std::vector<std::string>& commissions = {}) {
    window.withList([&](results::ResultsList& list) {
        for (std::size_t i = 0; i < links.size(); ++i) {
            Row row;
            // The count is read before the append, so numbering runs on across calls: with one row
            // present the next one gets "2". The title in row[1] uses the index within this call
            // instead and starts again at 0.
            row[0] = text::decimal(list.rowCount() + 1);
            row[1] = text::gbk("宝贝") + text::decimal(static_cast<long long>(i));
            row[7] = i < commissions.size() ? commissions[i] : "0";
            row[9] = links[i];
            list.appendFilledRow(row);
        }
        if (snapshot)
            snapshot->refresh(list);
    });
}

// A file that cannot be read yields "<missing>", so a comparison fails with a readable text and no
// empty optional is dereferenced.
std::string contentOf(const fs::path& path) {
    return os::readWholeFile(path).value_or("<missing>");
}

// Gives bare names, without descending into subfolders. Directory iteration has no defined order,
// which does no harm while callers expect at most one entry; a test expecting more would have to
// sort first.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    return entries;
}

TEST(LinkExport, ThreeRowsGiveThreeLinesEachEndedByCrLf) {
    testsupport::TempDir programDirectory;
    testsupport::RecordingWindow window;
    addRows(window, {"A", "B", "C"});
    const fs::path target = programDirectory.path() / "links.txt";
    window.queueDialogAnswer(target);
    // Copied before the export, because a successful one must add nothing to status part 0; only a
    // failure speaks there.
    const std::vector<std::string> statusBefore = window.statusHistory(0);

    listtools::exportLinks(window, programDirectory.path());

    EXPECT_EQ(contentOf(target), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(window.dialogStartFolders(), std::vector<fs::path>{programDirectory.path()});
    EXPECT_EQ(window.statusHistory(0), statusBefore);
    EXPECT_EQ(window.rows().rowCount(), 3);
    // The exact listing also proves that no helper file stays beside the target.
    EXPECT_EQ(entriesOf(programDirectory.path()), std::vector<fs::path>{"links.txt"});
}

TEST(LinkExport, GbkLinksAndEmptyLinksAreWrittenAsHeld) {
    testsupport::TempDir programDirectory;
    testsupport::RecordingWindow window;
    // GBK characters, one whose trail byte is a backslash (0x5C), and an empty link.
    const std::string first = "http://item.example/?q=" + text::gbk("男装外套");
    // The bytes are spelled out so that the 0x5C trail byte is certain to be there. Code that
    // treated it as a path separator or an escape would damage this link.
    const std::string second = std::string("http://item.example/\x95\x5C\xB1\xED");
    addRows(window, {first, "", second});
    // The file name itself is Chinese and reaches the path as UTF-8, while the file's content
    // stays GBK.
    const fs::path target = programDirectory.path() / text::gbkToUtf8(text::gbk("导出网址.txt"));
    window.queueDialogAnswer(target);

    const std::vector<std::string> written = listtools::exportLinks(window, programDirectory.path());

    // An empty link still takes up a line, so two CR LF pairs follow the first link. The file has
    // three lines where the returned vector has two links.
    EXPECT_EQ(contentOf(target), first + "\r\n\r\n" + second + "\r\n");
    // The links written, for the posted marks: each once, no empty one.
    EXPECT_EQ(written, (std::vector<std::string>{first, second}));
}

// Exporting no rows still counts as a write: the 12 old bytes are replaced by none, without even a
// lone CR LF. Existence is asserted first because file_size throws for a missing file.
TEST(LinkExport, EmptyListEmptiesAnExistingFile) {
    testsupport::TempDir programDirectory;
    testsupport::RecordingWindow window;
    const fs::path target = programDirectory.path() / "old.txt";
    ASSERT_TRUE(os::writeWholeFile(target, "old\r\nlinks\r\n"));
    window.queueDialogAnswer(target);

    listtools::exportLinks(window, programDirectory.path());

    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

// With bounds 10 and 20, the commissions 15, 12 and 19.5 stay, 5 is too low, and 20 drops out
// because the upper bound is exclusive. That leaves L1, L3 and L5, in list order. The snapshot
// must be filled before runFilter, hence its pass through addRows.
TEST(LinkExport, AfterAFilterOnlyTheRemainingRowsInTheirOrder) {
    testsupport::TempDir programDirectory;
    testsupport::RecordingWindow window;
    results::ColumnSnapshot snapshot;
    addRows(window, {"L1", "L2", "L3", "L4", "L5"}, &snapshot, {"15", "5", "12", "20", "19.5"});
    window.setBoxText(results::Box::CommissionLow, "10");
    window.setBoxText(results::Box::CommissionHigh, "20");
    listtools::runFilter(window, snapshot, listtools::FilterKind::Commission);
    const fs::path target = programDirectory.path() / "filtered.txt";
    window.queueDialogAnswer(target);

    listtools::exportLinks(window, programDirectory.path());

    EXPECT_EQ(contentOf(target), "L1\r\nL3\r\nL5\r\n");
}

// An empty path is how the queue expresses a cancelled dialog. The start folder is checked as
// well, to prove that the dialog really opened and the export did not simply return early.
TEST(LinkExport, CancelWritesNothingAndShowsNothing) {
    testsupport::TempDir programDirectory;
    testsupport::RecordingWindow window;
    addRows(window, {"A"});
    window.queueDialogAnswer({}); // cancelled
    const std::vector<std::string> part0 = window.statusHistory(0);
    const std::vector<std::string> part1 = window.statusHistory(1);

    listtools::exportLinks(window, programDirectory.path());

    EXPECT_TRUE(entriesOf(programDirectory.path()).empty());
    EXPECT_EQ(window.statusHistory(0), part0);
    EXPECT_EQ(window.statusHistory(1), part1);
    EXPECT_EQ(window.dialogStartFolders(), std::vector<fs::path>{programDirectory.path()});
}

// Both answers lie in another folder, so an export that remembered the last used folder would
// start the second dialog there. The second file holds A and B because addRows appends and
// exporting leaves the rows in the list.
TEST(LinkExport, EveryExportStartsTheDialogInTheProgramDirectory) {
    testsupport::TempDir programDirectory;
    testsupport::TempDir elsewhere;
    testsupport::RecordingWindow window;
    addRows(window, {"A"});
    window.queueDialogAnswer(elsewhere.path() / "one.txt");
    window.queueDialogAnswer(elsewhere.path() / "two.txt");

    listtools::exportLinks(window, programDirectory.path());
    addRows(window, {"B"});
    listtools::exportLinks(window, programDirectory.path());

    EXPECT_EQ(window.dialogStartFolders(), (std::vector<fs::path>{programDirectory.path(), programDirectory.path()}));
    EXPECT_EQ(contentOf(elsewhere.path() / "one.txt"), "A\r\n");
    EXPECT_EQ(contentOf(elsewhere.path() / "two.txt"), "A\r\nB\r\n");
}

// Ways a write can fail here. Permissions do not stop root, so those cases run only for
// other users; the file-size limit stands in for a full disk and stops root as well.
enum class Failure { ReadOnlyFolder, MissingFolder, TargetIsAFolder, DiskFull };

struct FailureCase {
    const char* name;
    Failure failure;
};

// Lowers the process's file-size limit for the life of the object. The limit covers every file the
// process writes, so the object should live no longer than the call under test. Check active()
// before relying on it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Exceeding the limit raises SIGXFSZ, whose default action ends the process. Ignored, it
        // lets the write fail with an error the export can handle. This has to come before the
        // limit is lowered.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft one again without special rights.
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        // Undone in reverse order: while the low limit still holds, the signal must stay ignored.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

TEST(LinkExport, FailedWriteLeavesTheOldFileAndSaysSo) {
    const FailureCase cases[] = {
        {"read-only folder", Failure::ReadOnlyFolder},
        {"missing folder", Failure::MissingFolder},
        {"target is a folder", Failure::TargetIsAFolder},
        {"disk full", Failure::DiskFull},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Checked before anything is created, so a skipped case leaves no trace.
        if (c.failure == Failure::ReadOnlyFolder && geteuid() == 0)
            continue; // root writes into read-only folders
        testsupport::TempDir programDirectory;
        testsupport::RecordingWindow window;
        std::vector<std::string> links;
        // Each link has 30 characters, 32 with its CR LF, so the export comes to 1600 bytes, far
        // beyond the 64 allowed in the disk-full case.
        for (int i = 0; i < 50; ++i)
            links.push_back("http://item.example/?id=" + text::decimal(100000 + i));
        addRows(window, links);

        // A subfolder takes the permission change, so the temporary directory around it stays
        // writable.
        const fs::path folder = programDirectory.path() / "out";
        fs::create_directory(folder);
        fs::path target = folder / "links.txt";
        const std::string old = "old\r\n";
        // The old state is set up before the failure is switched on; afterwards the old file could
        // not be written in the read-only folder.
        switch (c.failure) {
        case Failure::ReadOnlyFolder:
        case Failure::DiskFull:
            ASSERT_TRUE(os::writeWholeFile(target, old));
            break;
        case Failure::MissingFolder:
            target = programDirectory.path() / "gone" / "links.txt";
            break;
        case Failure::TargetIsAFolder:
            // The folder gets a file inside, so the later check can tell an untouched folder from
            // one that was removed and made anew.
            fs::create_directory(target);
            ASSERT_TRUE(os::writeWholeFile(target / "inside.txt", old));
            break;
        }
        window.queueDialogAnswer(target);

        // Starts non-empty, so the check for an empty result proves that the export returned one.
        std::vector<std::string> written = {"unset"};
        if (c.failure == Failure::ReadOnlyFolder) {
            // Read and search stay allowed, write does not: files inside can still be read, but
            // none can be created, renamed or deleted there.
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
            written = listtools::exportLinks(window, programDirectory.path());
            // Write permission returns at once, since without it a user other than root could not
            // delete the folder's contents.
            fs::permissions(folder, fs::perms::owner_all);
        } else if (c.failure == Failure::DiskFull) {
            // The limit ends with this block, before the checks, which may themselves write test
            // output to a file. If the assertion below leaves the test, the destructor still
            // restores the limit.
            FileSizeLimit limit(64);
            ASSERT_TRUE(limit.active());
            written = listtools::exportLinks(window, programDirectory.path());
        } else {
            written = listtools::exportLinks(window, programDirectory.path());
        }
        // Nothing written: no link is said to be, and so none is posted.
        EXPECT_TRUE(written.empty());

        EXPECT_EQ(window.statusText(0), text::gbk("导出网址失败！"));
        EXPECT_EQ(window.rows().rowCount(), 50);
        switch (c.failure) {
        case Failure::ReadOnlyFolder:
        case Failure::DiskFull:
            EXPECT_EQ(contentOf(target), old);
            EXPECT_EQ(entriesOf(folder), std::vector<fs::path>{"links.txt"}); // no temporary left behind
            break;
        case Failure::MissingFolder:
            // The export must not create missing folders on the way to its target.
            EXPECT_FALSE(fs::exists(target.parent_path()));
            break;
        case Failure::TargetIsAFolder:
            EXPECT_TRUE(fs::is_directory(target));
            EXPECT_EQ(contentOf(target / "inside.txt"), old);
            EXPECT_EQ(entriesOf(folder), std::vector<fs::path>{"links.txt"});
            break;
        }

        // The same export succeeds once the cause is gone.
        if (c.failure == Failure::DiskFull) {
            // The first answer was used up by the failed export, so the path is queued again.
            window.queueDialogAnswer(target);
            listtools::exportLinks(window, programDirectory.path());
            // 50 * (30 + 2) = 1600 bytes. One link's size serves for all because the ids 100000 to
            // 100049 all have six digits.
            EXPECT_EQ(fs::file_size(target), 50u * (links[0].size() + 2));
        }
    }
}

} // namespace
