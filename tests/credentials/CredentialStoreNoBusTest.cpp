// A machine without a session bus (a headless server, cron): the Secret Service backend says
// at once that there is no store, and starts no bus of its own.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "credentials/CredentialStore.h"

namespace {

TEST(CredentialStoreWithoutABus, EveryCallSaysThereIsNoStore) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("XDG_RUNTIME_DIR");
    // A display would let D-Bus autolaunch a bus; it must not be tried.
    ::setenv("DISPLAY", ":97", 1);
    const credentials::StoreResult results[] = {
        credentials::lookUpSecret("KESTRAVA_TEST_NONE"),
        credentials::storeSecret("KESTRAVA_TEST_NONE", "value"),
        credentials::removeSecret("KESTRAVA_TEST_NONE"),
    };
    for (const credentials::StoreResult& result : results) {
        EXPECT_EQ(result.status, credentials::StoreStatus::NoStore);
        EXPECT_NE(result.reason.find("no D-Bus session bus"), std::string::npos) << result.reason;
        EXPECT_FALSE(result.value.has_value());
    }
}

} // namespace
