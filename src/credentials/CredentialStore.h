#pragma once

#include <optional>
#include <string>

// The system's credential store for the saved collections' secrets (robot keys, signing
// secrets, SMTP passwords): the Secret Service of a Linux desktop through libsecret
// (CredentialStoreSecretService.cpp), the Windows Credential Manager (CredentialStoreWindows.cpp).
// Each secret is kept under a name (the same name a channel gives its environment variable),
// so that the store and the environment are two places for one thing.
namespace credentials {

/// How a store call ended.
enum class StoreStatus {
    Done,     // stored, found or removed
    NotFound, // the store runs but holds no secret of the name
    NoStore,  // no store can be reached here (no session bus, no Secret Service, a locked keyring)
    Failed,   // the store answered with an error
};

/// A store call's end; `reason` says in English why it was not Done, and never holds a secret.
struct StoreResult {
    StoreStatus status = StoreStatus::Failed;
    std::string reason;
    /// The secret, for a lookup that found it (bytes as stored).
    std::optional<std::string> value;
};

/// The store's name for the user: "the Secret Service", "the Windows Credential Manager".
const char* storeName();

/// Keeps `value` under `name`, replacing what the name held; never echoes the value.
StoreResult storeSecret(const std::string& name, const std::string& value);

/// The secret kept under `name`.
StoreResult lookUpSecret(const std::string& name);

/// Removes the secret kept under `name` (NotFound when there was none).
StoreResult removeSecret(const std::string& name);

} // namespace credentials
