#pragma once

#include <string>
#include <string_view>

// The one reading of an address: what the settings file, the command line and the settings
// dialog accept, and what both web backends send a request to or through. One rule for all of
// them, so that no entry point takes what another refuses.
namespace address {

/// What an address is for; it decides the schemes the address may have.
enum class Purpose {
    Platform, // the item search, the keyword server, every request's target: http, https
    Proxy,    // the proxy every request goes through: http, https, socks5
};

/// Why an address is refused.
enum class Fault {
    None,
    /// A user name or password before the host ("http://me:secret@host"). Such an address is
    /// never repeated back: not in a message, a status text or a log.
    UserPart,
    /// Anything else: no scheme of its purpose, no host, a host of other characters than
    /// letters, digits, "-", ".", "_" and "~" (or an IPv6 literal in brackets), a port that is
    /// not 1 to 65535.
    Malformed,
};

/// An accepted address in its parts.
struct Address {
    std::string scheme; // in lower case: "http", "https" or "socks5"
    std::string host;   // as written; an IPv6 literal without its brackets
    bool ipv6 = false;  // the host was written in brackets
    int port = 0;       // as given, else the scheme's own (80, 443, 1080)
    bool portGiven = false;
    std::string target; // everything after the host and port ("/path?query"); may be empty

    /// The host as an address names it: an IPv6 literal in brackets.
    std::string hostAsWritten() const {
        if (!ipv6)
            return host;
        std::string written = "[";
        written += host;
        written += ']';
        return written;
    }
};

/// What parse() found: the fault, and the parts when there is none.
struct Reading {
    Fault fault = Fault::Malformed;
    Address address;

    bool accepted() const { return fault == Fault::None; }
};

/// Reads `text` (bytes as typed; a GBK text or a request's wire form) as an address for
/// `purpose`: "<scheme>://host[:port][target]". A user part is looked for first, whatever else
/// is wrong, so that an address holding one is always refused as UserPart. The target (path,
/// query) may hold any bytes: the web layer percent-encodes what a request line cannot carry.
Reading parse(std::string_view text, Purpose purpose);

/// True when `text` holds a user name or a password before its host: an "@" in its authority,
/// the part after "<scheme>://" (or, without a scheme, from the start) up to the first "/",
/// "?" or "#". An "@" in a path or query is none.
bool hasUserPart(std::string_view text);

/// The port a scheme uses when an address names none; 0 for a scheme this module does not know.
int defaultPort(std::string_view lowerCaseScheme);

} // namespace address
