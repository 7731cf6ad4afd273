// The environment as both windows and kestrava-collect read it: on Windows through the wide
// environment (run under Wine), elsewhere the variable's bytes.
#include "os/Environment.h"

#include <gtest/gtest.h>

#include "support/Environment.h"

namespace {

TEST(Environment, AVariableSetIsReadBackAndAnUnsetOneIsNone) {
    const char* name = "KESTRAVA_ENVIRONMENT_TEST";
    testsupport::setEnvironmentVariable(name, "s3cret value");
    EXPECT_EQ(os::environmentValue(name), std::optional<std::string>("s3cret value"));
    testsupport::unsetEnvironmentVariable(name);
    EXPECT_EQ(os::environmentValue(name), std::nullopt);
    EXPECT_EQ(os::environmentValue("KESTRAVA_NEVER_SET_ANYWHERE"), std::nullopt);
}

} // namespace
