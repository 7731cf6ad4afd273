// The system's credential store, for real: on Linux gnome-keyring's Secret Service in a private
// D-Bus session (with-secret-service.sh starts it), on Windows the Credential Manager of Wine's
// advapi32. Each test uses names of its own and removes what it stored.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "credentials/CredentialStore.h"

namespace {

using credentials::StoreStatus;

TEST(CredentialStore, KeepsReplacesFindsAndRemovesASecret) {
    struct Case {
        const char* name;
        std::string first;
        std::string second;
    };
    const Case cases[] = {
        {"KESTRAVA_TEST_ROBOT_KEY", "key-One-1", "key-Two-2"},
        // A password with a space, a quote and UTF-8 bytes; a name with Chinese in it.
        {"KESTRAVA_TEST_SMTP_密码", "p a\"ss 秘密", "other\\pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        credentials::removeSecret(c.name);
        EXPECT_EQ(credentials::lookUpSecret(c.name).status, StoreStatus::NotFound);

        const credentials::StoreResult stored = credentials::storeSecret(c.name, c.first);
        ASSERT_EQ(stored.status, StoreStatus::Done) << stored.reason;
        credentials::StoreResult found = credentials::lookUpSecret(c.name);
        ASSERT_EQ(found.status, StoreStatus::Done) << found.reason;
        EXPECT_EQ(found.value, c.first);

        // A second store under the name replaces the first: one item per name.
        ASSERT_EQ(credentials::storeSecret(c.name, c.second).status, StoreStatus::Done);
        found = credentials::lookUpSecret(c.name);
        EXPECT_EQ(found.value, c.second);

        ASSERT_EQ(credentials::removeSecret(c.name).status, StoreStatus::Done);
        const credentials::StoreResult gone = credentials::lookUpSecret(c.name);
        EXPECT_EQ(gone.status, StoreStatus::NotFound);
        EXPECT_FALSE(gone.value.has_value());
        EXPECT_EQ(credentials::removeSecret(c.name).status, StoreStatus::NotFound);
    }
}

TEST(CredentialStore, OneNameDoesNotReachAnother) {
    ASSERT_EQ(credentials::storeSecret("KESTRAVA_TEST_A", "value-of-a").status, StoreStatus::Done);
    ASSERT_EQ(credentials::storeSecret("KESTRAVA_TEST_AB", "value-of-ab").status, StoreStatus::Done);
    EXPECT_EQ(credentials::lookUpSecret("KESTRAVA_TEST_A").value, "value-of-a");
    EXPECT_EQ(credentials::lookUpSecret("KESTRAVA_TEST_AB").value, "value-of-ab");
    EXPECT_EQ(credentials::removeSecret("KESTRAVA_TEST_A").status, StoreStatus::Done);
    EXPECT_EQ(credentials::lookUpSecret("KESTRAVA_TEST_AB").value, "value-of-ab");
    EXPECT_EQ(credentials::removeSecret("KESTRAVA_TEST_AB").status, StoreStatus::Done);
}

TEST(CredentialStore, ReasonsNeverHoldTheSecret) {
    const std::string secret = "never-shown-Secret-42";
    ASSERT_EQ(credentials::storeSecret("KESTRAVA_TEST_SHOWN", secret).status, StoreStatus::Done);
    const credentials::StoreResult found = credentials::lookUpSecret("KESTRAVA_TEST_SHOWN");
    EXPECT_EQ(found.reason.find(secret), std::string::npos);
    EXPECT_EQ(credentials::removeSecret("KESTRAVA_TEST_SHOWN").status, StoreStatus::Done);
    EXPECT_EQ(credentials::lookUpSecret("KESTRAVA_TEST_SHOWN").reason.find(secret), std::string::npos);
}

} // namespace
