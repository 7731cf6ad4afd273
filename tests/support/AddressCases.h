#pragma once

#include <string>
#include <string_view>

// One table of addresses that every entry point must judge alike: the settings file, the
// command-line options, the settings dialog and the web backends. Each test runs the table
// through its own entry point and compares with the verdicts written here.
namespace testsupport {

/// What the address is typed for.
enum class AddressFor { Platform, Proxy };

/// What every entry point must make of it.
enum class AddressVerdict {
    Accepted,
    UserPart,  // refused for its user name or password, which no message may repeat
    Malformed, // refused for anything else
};

struct AddressCase {
    AddressFor use;
    /// "PORT" stands for a port number: any for the checks, a listener's for the backends.
    const char* text;
    AddressVerdict verdict;
    /// The user part of a UserPart case: never in any message. Empty otherwise.
    const char* userPart;
};

inline constexpr AddressCase kAddressCases[] = {
    {AddressFor::Platform, "http://a.test", AddressVerdict::Accepted, ""},
    {AddressFor::Platform, "HTTPS://a.test:443/base", AddressVerdict::Accepted, ""},
    {AddressFor::Platform, "http://127.0.0.1:8080/x?y=1", AddressVerdict::Accepted, ""},
    {AddressFor::Platform, "http://[::1]:8080/", AddressVerdict::Accepted, ""},
    {AddressFor::Platform, "http://[::1]", AddressVerdict::Accepted, ""},
    {AddressFor::Platform, "http://a.test/@me", AddressVerdict::Accepted, ""},
    {AddressFor::Platform, "http://a.test/a b", AddressVerdict::Accepted, ""},
    {AddressFor::Platform, "http://bob:hunter2@host.test:8080", AddressVerdict::UserPart, "bob:hunter2"},
    {AddressFor::Platform, "ftp://bob:hunter2@host.test", AddressVerdict::UserPart, "bob:hunter2"},
    {AddressFor::Platform, "https://carol7@k.test", AddressVerdict::UserPart, "carol7"},
    {AddressFor::Platform, "bob:hunter2@host.test", AddressVerdict::UserPart, "bob:hunter2"},
    {AddressFor::Platform, "http://a.test\\bob:hunter2@b.test/", AddressVerdict::UserPart, "bob:hunter2"},
    {AddressFor::Platform, "ftp://k.test", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "k.test", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "127.0.0.1:1", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://:8080", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://a.test:0", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://a.test:99999", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://a.test:", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://a.test:80x", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://a b", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "http://[::1", AddressVerdict::Malformed, ""},
    {AddressFor::Platform, "socks5://a.test:1080", AddressVerdict::Malformed, ""},
    {AddressFor::Proxy, "http://127.0.0.1:PORT", AddressVerdict::Accepted, ""},
    {AddressFor::Proxy, "https://127.0.0.1:PORT", AddressVerdict::Accepted, ""},
    {AddressFor::Proxy, "socks5://127.0.0.1:PORT", AddressVerdict::Accepted, ""},
    {AddressFor::Proxy, "SOCKS5://127.0.0.1:PORT/", AddressVerdict::Accepted, ""},
    {AddressFor::Proxy, "http://bob:hunter2@127.0.0.1:PORT", AddressVerdict::UserPart, "bob:hunter2"},
    {AddressFor::Proxy, "socks5://carol7@127.0.0.1:PORT", AddressVerdict::UserPart, "carol7"},
    {AddressFor::Proxy, "127.0.0.1:PORT", AddressVerdict::Malformed, ""},
    {AddressFor::Proxy, "socks4://127.0.0.1:PORT", AddressVerdict::Malformed, ""},
    {AddressFor::Proxy, "socks5h://127.0.0.1:PORT", AddressVerdict::Malformed, ""},
    {AddressFor::Proxy, "ftp://127.0.0.1:PORT", AddressVerdict::Malformed, ""},
    {AddressFor::Proxy, "http://:PORT", AddressVerdict::Malformed, ""},
};

/// The case's address with `port` in place of "PORT".
inline std::string addressText(const AddressCase& c, int port = 3128) {
    std::string text = c.text;
    if (const std::size_t at = text.find("PORT"); at != std::string::npos)
        text.replace(at, 4, std::to_string(port));
    return text;
}

/// For messages of a failed check.
inline std::string_view verdictName(AddressVerdict verdict) {
    switch (verdict) {
    case AddressVerdict::Accepted:
        return "accepted";
    case AddressVerdict::UserPart:
        return "refused for its user part";
    case AddressVerdict::Malformed:
        return "refused as malformed";
    }
    return "";
}

} // namespace testsupport
