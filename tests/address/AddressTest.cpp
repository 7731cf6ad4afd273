// The one reading of an address: its verdict on the shared table of addresses, and the parts
// the WinHTTP backend sends a request with.
#include "address/Address.h"

#include <gtest/gtest.h>

#include "support/AddressCases.h"

namespace {

using testsupport::AddressVerdict;

address::Purpose purposeOf(testsupport::AddressFor use) {
    // Whatever is not Platform is parsed as a proxy address, so a further kind in the shared table
    // needs its own branch here.
    return use == testsupport::AddressFor::Platform ? address::Purpose::Platform : address::Purpose::Proxy;
}

AddressVerdict verdictOf(address::Fault fault) {
    // The switch has no default label, which lets a compiler warn when a new fault is not listed.
    // Until it is, such a fault counts as Malformed.
    switch (fault) {
    case address::Fault::None:
        return AddressVerdict::Accepted;
    case address::Fault::UserPart:
        return AddressVerdict::UserPart;
    case address::Fault::Malformed:
        break;
    }
    return AddressVerdict::Malformed;
}

TEST(Address, EveryAddressOfTheSharedTableGetsItsVerdict) {
    for (const testsupport::AddressCase& c : testsupport::kAddressCases) {
        const std::string text = testsupport::addressText(c);
        const address::Reading reading = address::parse(text, purposeOf(c.use));
        EXPECT_EQ(verdictName(verdictOf(reading.fault)), verdictName(c.verdict)) << text;
        // hasUserPart must hold for exactly the rows whose verdict is UserPart. An address that is
        // malformed and also has a user part therefore belongs in the table as UserPart.
        EXPECT_EQ(address::hasUserPart(text), c.verdict == AddressVerdict::UserPart) << text;
    }
}

TEST(Address, AUserPartIsOnlyOneBeforeTheHost) {
    struct Case {
        const char* text;
        bool userPart;
    };
    const Case cases[] = {
        {"socks5://me@p.test:1080", true},
        {"HTTP://me:pw@p.test/x", true},
        {"me@p.test", true},
        {"http://p.test/@me", false},
        {"http://p.test?who=me@here", false},
        {"http://p.test#me@here", false},
        {"p.test/?next=http://a@b", false}, // "://" in a query starts no address
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(address::hasUserPart(c.text), c.userPart) << c.text;
}

TEST(Address, AnAcceptedAddressComesInItsParts) {
    struct Case {
        const char* text;
        address::Purpose purpose;
        const char* scheme;
        const char* host;
        bool ipv6;
        int port;
        bool portGiven;
        const char* target;
        const char* hostAsWritten;
    };
    const Case cases[] = {
        {"http://a.test", address::Purpose::Platform, "http", "a.test", false, 80, false, "", "a.test"},
        {"HTTPS://A.test:8443/base/?q=1", address::Purpose::Platform, "https", "A.test", false, 8443, true,
         "/base/?q=1", "A.test"},
        {"https://a.test?q", address::Purpose::Platform, "https", "a.test", false, 443, false, "?q", "a.test"},
        {"http://[::1]", address::Purpose::Platform, "http", "::1", true, 80, false, "", "[::1]"},
        {"http://[fe80::1]:65535/x", address::Purpose::Platform, "http", "fe80::1", true, 65535, true, "/x",
         "[fe80::1]"},
        {"socks5://127.0.0.1:1", address::Purpose::Proxy, "socks5", "127.0.0.1", false, 1, true, "", "127.0.0.1"},
        {"socks5://p.test", address::Purpose::Proxy, "socks5", "p.test", false, 1080, false, "", "p.test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const address::Reading reading = address::parse(c.text, c.purpose);
        // An assertion, because the parts of a rejected address say nothing. It ends the whole
        // test, so later cases are not tried.
        ASSERT_TRUE(reading.accepted());
        const address::Address& a = reading.address;
        EXPECT_EQ(a.scheme, c.scheme);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.ipv6, c.ipv6);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.portGiven, c.portGiven);
        EXPECT_EQ(a.target, c.target);
        EXPECT_EQ(a.hostAsWritten(), c.hostAsWritten);
    }
}

// Besides bad characters in a name, the list holds a line feed inside the port, text after the
// closing bracket of an IPv6 host, and a "g", which is no hexadecimal digit. Each must be refused
// as a whole, not cut down to a part that would parse.
TEST(Address, TheHostTakesNoOtherCharacters) {
    // Controls, spaces, non-ASCII and escapes in a host: what a request's wire form would make
    // of a host that cannot stand in it.
    for (const char* text : {"http://a\x01.test", "http://a%20b.test", "http://\xD6\xD0.test", "http://a.test:8\n0",
                             "http://a!b.test", "http://[::1]x", "http://[g::1]"}) {
        EXPECT_EQ(address::parse(text, address::Purpose::Platform).fault, address::Fault::Malformed) << text;
    }
}

} // namespace
