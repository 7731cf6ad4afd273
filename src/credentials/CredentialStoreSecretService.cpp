#include "credentials/CredentialStore.h"

#include <cstdlib>
#include <filesystem>

#include <libsecret/secret.h>

namespace credentials {
namespace {

// One attribute names the secret; the schema's name keeps Kestrava's items apart from others'.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {"org.kestrava.Secret",
                                         SECRET_SCHEMA_NONE,
                                         {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
                                         0,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr,
                                         nullptr};
    return &kSchema;
}

// Without a session bus libsecret would try to start one (D-Bus autolaunch through X11), which
// a scheduled run on a headless machine must not do: no bus address and no user bus socket
// means there is no store, said at once.
bool sessionBusReachable() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

StoreResult noBus() {
    return {StoreStatus::NoStore, "no D-Bus session bus here, so no Secret Service", std::nullopt};
}

// A GError says whether the service is missing (no store) or answered with a fault.
StoreResult fromError(GError* error) {
    StoreResult result;
    const bool noService = error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR;
    result.status = noService ? StoreStatus::NoStore : StoreStatus::Failed;
    result.reason = std::string("the Secret Service: ") + error->message;
    g_error_free(error);
    return result;
}

} // namespace

const char* storeName() {
    return "the Secret Service";
}

StoreResult storeSecret(const std::string& name, const std::string& value) {
    if (!sessionBusReachable())
        return noBus();
    GError* error = nullptr;
    const std::string label = "Kestrava " + name;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       value.c_str(), nullptr, &error, "name", name.c_str(), nullptr);
    if (error != nullptr)
        return fromError(error);
    if (!stored)
        return {StoreStatus::Failed, "the Secret Service did not keep it", std::nullopt};
    return {StoreStatus::Done, {}, std::nullopt};
}

StoreResult lookUpSecret(const std::string& name) {
    if (!sessionBusReachable())
        return noBus();
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
    if (error != nullptr)
        return fromError(error);
    if (found == nullptr)
        return {StoreStatus::NotFound, "the Secret Service holds no " + name, std::nullopt};
    StoreResult result{StoreStatus::Done, {}, std::string(found)};
    secret_password_free(found);
    return result;
}

StoreResult removeSecret(const std::string& name) {
    if (!sessionBusReachable())
        return noBus();
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
    if (error != nullptr)
        return fromError(error);
    if (!removed)
        return {StoreStatus::NotFound, "the Secret Service holds no " + name, std::nullopt};
    return {StoreStatus::Done, {}, std::nullopt};
}

} // namespace credentials
