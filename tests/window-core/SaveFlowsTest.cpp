// The exports' save flows, once for both windows: which folder a dialog opens in (an installed
// program's documents folder, a portable copy's program directory), the names and types
// proposed, what is written and what status part 0 says after it.
#include "window-core/SaveFlows.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "window-core/HistoryDialogModel.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "os/DocumentsFolder.h"
#include "os/PathText.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "support/Environment.h"
#include "support/RecordingWindow.h"
#include "support/TempDir.h"
#include "AnsweringDialog.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using windowcore::Export;
using windowcore::SaveFlow;
using windowcore::SaveOffer;
using windowtest::AnsweringDialog;

struct FactsCase {
    Export which;
    std::vector<std::string> suffixes;
    const char* initialName;
};

TEST(SaveFlowsTest, EachExportOffersItsTypesAndProposesItsNameFirst) {
    const FactsCase cases[] = {
        {Export::Links, {"txt"}, "Tarnel导出网址"},
        {Export::Table, {"csv", "xlsx"}, "Tarnel导出表格"},
        {Export::History, {"csv"}, "采集记录"},
        {Export::Posts, {"txt", "txt"}, "Tarnel导出文案"},
    };
    for (const FactsCase& c : cases) {
        const SaveOffer offer = SaveFlow(c.which).offer("/start");
        ASSERT_EQ(offer.types.size(), c.suffixes.size()) << c.initialName;
        for (std::size_t type = 0; type < c.suffixes.size(); ++type)
            EXPECT_EQ(offer.types[type].suffix, c.suffixes[type]);
        EXPECT_EQ(offer.initialName, text::gbk(c.initialName));
        EXPECT_EQ(offer.folder, fs::path("/start"));
        EXPECT_TRUE(offer.proposed.empty());
        EXPECT_EQ(offer.type, 0u);
        EXPECT_EQ(offer.defaultSuffix(), c.suffixes[0]);
    }
    EXPECT_EQ(SaveFlow(Export::Links).offer("/").types[0].caption, text::gbk("文本文件（*.txt）"));
    const std::vector<listtools::TableFileType> tableTypes = SaveFlow(Export::Table).offer("/").types;
    ASSERT_EQ(tableTypes.size(), listtools::tableFileTypes().size());
    for (std::size_t type = 0; type < tableTypes.size(); ++type)
        EXPECT_EQ(tableTypes[type].caption, listtools::tableFileTypes()[type].caption);
}

TEST(SaveFlowsTest, AConfirmedPathIsProposedNextInItsFolderWithItsType) {
    testsupport::TempDir dir;
    SaveFlow flow(Export::Table);
    AnsweringDialog dialog;
    dialog.answers = {dir.path() / "a" / "book.XLSX", {}, dir.path() / "b" / "list.csv"};
    EXPECT_EQ(flow.ask(dialog, dir.path()), dir.path() / "a" / "book.XLSX");
    // Cancelled: nothing answered, the memory as it was.
    EXPECT_EQ(flow.ask(dialog, dir.path()), std::nullopt);
    EXPECT_EQ(flow.ask(dialog, dir.path()), dir.path() / "b" / "list.csv");
    ASSERT_EQ(dialog.offers.size(), 3u);
    EXPECT_TRUE(dialog.offers[0].proposed.empty());
    EXPECT_EQ(dialog.offers[0].folder, dir.path());
    for (int at : {1, 2}) {
        EXPECT_EQ(dialog.offers[at].proposed, dir.path() / "a" / "book.XLSX");
        EXPECT_EQ(dialog.offers[at].folder, dir.path() / "a");
        EXPECT_EQ(dialog.offers[at].type, 1u); // the workbook, whatever the case of its suffix
        EXPECT_EQ(dialog.offers[at].defaultSuffix(), "xlsx");
    }
    EXPECT_EQ(flow.offer(dir.path()).type, 0u);
    // One flow's memory is its own.
    EXPECT_TRUE(SaveFlow(Export::Table).offer(dir.path()).proposed.empty());
}

// A home with documents, an XDG data folder and the program directory an installation uses.
class StartFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR", "LOCALAPPDATA"}) {
            const char* value = std::getenv(name);
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        m_home = m_dir.path() / "home";
        fs::create_directories(m_home / "文档");
        fs::create_directories(m_home / ".config");
        ASSERT_TRUE(os::writeWholeFile(m_home / ".config" / "user-dirs.dirs",
                                       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                       "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n"));
        testsupport::setEnvironmentVariable("HOME", os::utf8Path(m_home));
        testsupport::unsetEnvironmentVariable("XDG_CONFIG_HOME");
        testsupport::unsetEnvironmentVariable("XDG_DOCUMENTS_DIR");
        testsupport::setEnvironmentVariable("XDG_DATA_HOME", os::utf8Path(m_dir.path() / "share"));
        testsupport::setEnvironmentVariable("LOCALAPPDATA", os::utf8Path(m_dir.path() / "share"));
        m_installed = os::userProgramDirectory();
        ASSERT_FALSE(m_installed.empty());
        fs::create_directories(m_installed / "data");
        m_portable = m_dir.path() / "portable";
        fs::create_directories(m_portable / "data");
    }

    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            if (value)
                testsupport::setEnvironmentVariable(name, *value);
            else
                testsupport::unsetEnvironmentVariable(name);
    }

    testsupport::TempDir m_dir;
    fs::path m_home;
    fs::path m_installed;
    fs::path m_portable;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(StartFolderTest, AnInstalledProgramExportsToTheDocumentsFolderAPortableCopyToItsOwn) {
    const fs::path documents = os::documentsFolder();
    ASSERT_FALSE(documents.empty());
    EXPECT_EQ(windowcore::exportStartFolder(m_installed), documents);
    EXPECT_EQ(windowcore::exportStartFolder(m_installed / "." / ""), documents);
    EXPECT_EQ(windowcore::exportStartFolder(m_portable), m_portable);
}

TEST_F(StartFolderTest, EveryExportOpensThereAndKeepsItsDefaultName) {
    const fs::path documents = os::documentsFolder();
    testsupport::RecordingWindow window;
    window.queueDialogAnswer({});
    windowcore::exportLinks(window, m_installed);
    windowcore::exportLinks(window, m_portable);
    EXPECT_EQ(window.dialogStartFolders(), (std::vector<fs::path>{documents, m_portable}));

    SaveFlow table(Export::Table);
    AnsweringDialog dialog;
    windowcore::exportTable(table, dialog, window, m_installed);
    windowcore::exportTable(table, dialog, window, m_portable);
    ASSERT_EQ(dialog.offers.size(), 2u);
    EXPECT_EQ(dialog.offers[0].folder, documents);
    EXPECT_EQ(dialog.offers[0].initialName, text::gbk("Tarnel导出表格"));
    EXPECT_EQ(dialog.offers[1].folder, m_portable);
}

TEST(SaveFlowsTest, TheTableExportSaysHowItWent) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "data");
    testsupport::RecordingWindow window;
    window.withList([](results::ResultsList& list) {
        list.appendFilledRow({"1", text::gbk("夹克"), "1", "2", "3", "20", "9.90", "1", "10.00%", "http://item/1"});
    });
    SaveFlow flow(Export::Table);
    AnsweringDialog dialog;
    const auto said = [&] { return window.statusHistory(0).back(); };
    const std::string before = said();

    // Cancelled: nothing written, nothing said.
    dialog.answers = {{}};
    windowcore::exportTable(flow, dialog, window, dir.path());
    EXPECT_EQ(said(), before);

    // Written: the file as the list's CSV, and said.
    const fs::path file = dir.path() / "表格.csv";
    dialog.answers = {file};
    windowcore::exportTable(flow, dialog, window, dir.path());
    const std::optional<std::string> written = os::readWholeFile(file);
    ASSERT_TRUE(written);
    EXPECT_NE(written->find(text::gbkToUtf8(text::gbk("夹克"))), std::string::npos);
    EXPECT_EQ(said(), text::gbk("导出表格成功！"));
    EXPECT_EQ(windowcore::tableExportedStatus(), text::gbk("导出表格成功！"));

    // Not written (its folder is gone): the failure is said, the success not repeated.
    dialog.answers = {dir.path() / "gone" / "表格.csv"};
    windowcore::exportTable(flow, dialog, window, dir.path());
    EXPECT_EQ(said(), listtools::exportTableFailedStatus());
}

TEST(SaveFlowsTest, TheHistoryExportWritesTheModelsContentAndSaysWhere) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "data");
    {
        history::HistoryStore store;
        ASSERT_TRUE(store.open(history::historyFile(dir.path()), true).opened());
        const auto run = store.beginRun({}, 1000);
        ASSERT_TRUE(run);
        history::RecordedRow row;
        row.cells = {"1", "t", "1", "2", "3", "20", "9", "1", "10%", "http://item/1"};
        std::vector<history::RecordedRow> rows = {row};
        ASSERT_TRUE(store.appendRows(*run, rows, 1));
        ASSERT_TRUE(store.endRun(*run, history::RunEnd::Normal, 2000));
    }
    windowcore::HistoryDialogModel model(history::historyFile(dir.path()), {});
    model.refresh();
    SaveFlow flow(Export::History);
    AnsweringDialog dialog;

    // Nothing to export: the model's reason, no dialog.
    windowcore::exportHistory(flow, dialog, model, {}, dir.path());
    EXPECT_TRUE(dialog.offers.empty());
    EXPECT_EQ(model.message(), history::chooseRunOrCompareText());

    const fs::path file = dir.path() / "run.csv";
    dialog.answers = {file};
    windowcore::exportHistory(flow, dialog, model, {0}, dir.path());
    ASSERT_EQ(dialog.offers.size(), 1u);
    EXPECT_EQ(dialog.offers[0].initialName, text::gbk("采集记录"));
    EXPECT_EQ(os::readWholeFile(file), model.exportContent({0}));
    EXPECT_EQ(model.message(), history::exportedText({}));
    EXPECT_EQ(model.messagePath(), file);

    dialog.answers = {dir.path() / "gone" / "run.csv"};
    windowcore::exportHistory(flow, dialog, model, {0}, dir.path());
    EXPECT_EQ(model.message(), history::exportFailedText());
    EXPECT_EQ(dialog.offers.back().proposed, file);
}

} // namespace
