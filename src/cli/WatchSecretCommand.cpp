/*
 * Stores or removes a channel's secret in the system's credential store. The action and the name
 * are checked before the store is touched or any input is read, so a mistyped command never asks
 * for a secret. Both actions report store trouble through storeFailure, and the messages name the
 * secret but do not show its value.
 */
#include "cli/WatchSecretCommand.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "cli/Console.h"
#include "cli/WatchAccess.h"
#include "credentials/CredentialStore.h"

namespace cli {
namespace {

constexpr const char* kCommand = "secret";
constexpr const char* kUsage = "usage: kestrava-collect watch secret set NAME | remove NAME (the secret is read from "
                               "standard input, never from an argument)";

// The names a channel's *_variable takes: an environment variable's, so that one name finds
// the secret in the store and in the environment.
bool isSecretName(const std::string& name) {
    // The empty test comes first because name[0] is read next. SMTP_2 passes, 2SMTP does not.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    // Plain ASCII ranges are compared, so the locale has no say in what counts as a letter.
    for (const char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

int storeFailure(const credentials::StoreResult& result, const std::string& name) {
    std::string message = result.reason;
    // Only a missing store earns the advice about the environment variable; other failures give
    // the store's reason alone.
    if (result.status == credentials::StoreStatus::NoStore)
        message += "; give the secret in the environment variable " + name +
                   " instead (for scheduled runs on Linux: ~/.config/kestrava/environment)";
    return watchFailure(kCommand, message);
}

} // namespace

int runWatchSecret(int argc, const char* const* argv) {
    if (argc != 3)
        return watchFailure(kCommand, kUsage);
    const std::string action = argv[1];
    const std::string name = argv[2];
    if (action != "set" && action != "remove")
        return watchFailure(kCommand, kUsage);
    if (!isSecretName(name)) {
        // A refused name may hold any characters, so it is made fit for the terminal before it is
        // quoted back.
        std::string message = terminalSafe(name);
        message.insert(0, 1, '"');
        message += "\" is no secret's name: letters, digits and _ as an environment variable's, as the channel's "
                   "*_variable gives it";
        return watchFailure(kCommand, message);
    }
    if (action == "remove") {
        const credentials::StoreResult removed = credentials::removeSecret(name);
        if (removed.status != credentials::StoreStatus::Done)
            return storeFailure(removed, name);
        std::cerr << "kestrava-collect watch secret: removed " << name << " from " << credentials::storeName() << "\n";
        return 0;
    }
    // The prompt appears only for someone typing; piped input is read without it.
    if (isTerminal(stdin))
        std::cerr << "Secret for " << name << " (not shown): " << std::flush;
    const std::optional<std::string> value = readHiddenLine();
    // End of input and an empty line are treated alike, so a secret already stored is not
    // overwritten with nothing.
    if (!value || value->empty())
        return watchFailure(kCommand, "no secret on standard input: nothing was kept");
    const credentials::StoreResult stored = credentials::storeSecret(name, *value);
    if (stored.status != credentials::StoreStatus::Done)
        return storeFailure(stored, name);
    std::cerr << "kestrava-collect watch secret: kept " << name << " in " << credentials::storeName() << "\n";
    return 0;
}

} // namespace cli
