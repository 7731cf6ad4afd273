#include "history/FileCreation.h"

#include <atomic>
#include <random>
#include <system_error>

#include "history/Database.h"
#include "history/Schema.h"

namespace history {
namespace {

namespace fs = std::filesystem;

// A name beside `file` that no other thread (the counter) or program (64 random bits) picks.
fs::path buildingName(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    fs::path name = file;
    name += ".new-" + std::to_string(++counter) + "-" + std::to_string(random()) + std::to_string(random());
    return name;
}

bool build(const fs::path& building, std::string& error) {
    Database database;
    // The log files go with the connection: closing the last one writes everything into the
    // file and removes them.
    const bool built =
        database.open(building, true) && database.execute("PRAGMA journal_mode = WAL") && migrate(database);
    if (!built)
        error = database.lastError();
    return built;
}

void removeBuilding(const fs::path& building) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path name = building;
        name += suffix;
        fs::remove(name, ignored);
    }
}

} // namespace

bool createHistoryFile(const fs::path& file, std::string& error) {
    const fs::path building = buildingName(file);
    if (!build(building, error)) {
        removeBuilding(building);
        return false;
    }
    // A hard link takes the name only when it is free, where a rename would replace a file
    // another program made meanwhile.
    std::error_code linkError;
    fs::create_hard_link(building, file, linkError);
    std::error_code exists;
    if (linkError && !fs::exists(file, exists)) {
        // A file system without hard links (FAT): the rename takes the name, with a moment
        // between the look and the rename in which another program could make the file too.
        std::error_code renameError;
        fs::rename(building, file, renameError);
        if (renameError) {
            error = renameError.message();
            removeBuilding(building);
            return false;
        }
    }
    removeBuilding(building);
    return true;
}

} // namespace history
