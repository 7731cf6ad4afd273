#include "json/JsonReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/JsonSyntax.h"

#include "text/Codepage.h"
#include "text/GbkText.h"

namespace json::detail {
namespace {

using Json = nlohmann::ordered_json;

// The bytes a string holds as they are: all but controls, the quote and the backslash.
constexpr auto kPlainInString = [] {
    std::array<bool, 256> plain{};
    for (int byte = 0x20; byte < 256; ++byte)
        plain[static_cast<std::size_t>(byte)] = byte != '"' && byte != '\\';
    return plain;
}();

// A recursive-descent reader that builds the values directly. The library's own parser spends
// most of a page's time in its lexer and in copying object members as their vectors grow;
// here an object is read straight into room for as many members as the last one at its depth
// had, and otherwise its members gather on one stack of movable pairs and it is filled once.
class Reader {
public:
    // From this many members on, an object's names are indexed while it is read.
    static constexpr std::size_t kIndexedMembers = 64;

    explicit Reader(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {
        m_members.reserve(64);
    }

    bool readDocument(Json& value) {
        if (!readValue(value))
            return false;
        skipBlanks();
        return m_at == m_end;
    }

    int deepest() const { return m_deepest; }

private:
    void skipBlanks() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool readValue(Json& value) {
        skipBlanks();
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{':
            return readObject(value);
        case '[':
            return readArray(value);
        case '"': {
            std::string text;
            if (!readString(text))
                return false;
            value = std::move(text);
            return true;
        }
        case 't':
            return readWord("true", Json(true), value);
        case 'f':
            return readWord("false", Json(false), value);
        case 'n':
            return readWord("null", Json(nullptr), value);
        default:
            return readNumber(value);
        }
    }

    bool readWord(std::string_view word, Json literal, Json& value) {
        if (static_cast<std::size_t>(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        value = std::move(literal);
        return true;
    }

    bool enter() {
        if (++m_depth > kMaxDepth)
            return false;
        if (m_depth > m_deepest)
            m_deepest = m_depth;
        ++m_at;
        return true;
    }

    // Bits of the names an object has read so far: a name whose bit is clear cannot have come
    // before, so most members of a small object are added without searching the others.
    struct NameBits {
        std::array<std::uint64_t, 4> words{};

        // Marks the name; true when its bit was set already (the name may have come before).
        bool markSeen(const std::string& name) {
            const std::size_t size = name.size();
            const std::size_t bit =
                size == 0 ? 0
                          : (size * 131 + static_cast<unsigned char>(name.front()) * 31 +
                             static_cast<unsigned char>(name.back())) & 255;
            const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
            std::uint64_t& word = words[bit >> 6];
            const bool seen = (word & mask) != 0;
            word |= mask;
            return seen;
        }
    };

    // Adds a member to the object being read (its members start at `first`); a name that came
    // before keeps its place and takes the new value. Small objects are searched in place; from
    // kIndexedMembers members on, `places` indexes the names, so a wide object reads in linear time.
    void addMember(std::size_t first, std::string name, Json member, NameBits& bits,
                   std::unordered_map<std::string, std::size_t>& places) {
        if (m_members.size() - first < kIndexedMembers) {
            if (!bits.markSeen(name)) {
                m_members.emplace_back(std::move(name), std::move(member));
                return;
            }
            for (std::size_t k = first; k < m_members.size(); ++k) {
                if (m_members[k].first == name) {
                    m_members[k].second = std::move(member);
                    return;
                }
            }
        } else {
            if (places.empty()) {
                for (std::size_t k = first; k < m_members.size(); ++k)
                    places.emplace(m_members[k].first, k);
            }
            const auto [place, added] = places.try_emplace(name, m_members.size());
            if (!added) {
                m_members[place->second].second = std::move(member);
                return;
            }
        }
        m_members.emplace_back(std::move(name), std::move(member));
    }

    bool readObject(Json& value) {
        if (!enter())
            return false;
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        // Objects at one depth mostly have as many members as the one read there before (the
        // items of a page): with room for that many reserved, the members are read straight
        // into the object. Past that room, or for a wide object, they gather on m_members.
        std::size_t& usualCount = m_usualMemberCounts[static_cast<std::size_t>(m_depth)];
        if (usualCount > 0 && usualCount < kIndexedMembers)
            members.reserve(usualCount);
        const std::size_t first = m_members.size();
        bool inPlace = members.capacity() > 0;
        NameBits bits;
        std::unordered_map<std::string, std::size_t> places;
        skipBlanks();
        if (m_at != m_end && *m_at == '}') {
            ++m_at;
        } else {
            for (;;) {
                skipBlanks();
                if (m_at == m_end || *m_at != '"')
                    return false;
                std::string name;
                if (!readString(name))
                    return false;
                skipBlanks();
                if (m_at == m_end || *m_at != ':')
                    return false;
                ++m_at;
                if (inPlace && members.size() == members.capacity()) {
                    // Growing the object's vector would copy every value: move them to the stack.
                    for (auto& member : members)
                        m_members.emplace_back(member.first, std::move(member.second));
                    members.clear();
                    inPlace = false;
                }
                if (inPlace && !bits.markSeen(name)) {
                    members.Container::emplace_back(std::move(name), nullptr);
                    if (!readValue(members.back().second))
                        return false;
                } else if (inPlace) {
                    Json member;
                    if (!readValue(member))
                        return false;
                    setMember(members, std::move(name), std::move(member));
                } else {
                    Json member;
                    if (!readValue(member))
                        return false;
                    addMember(first, std::move(name), std::move(member), bits, places);
                }
                skipBlanks();
                if (m_at != m_end && *m_at == ',') {
                    ++m_at;
                    continue;
                }
                if (m_at != m_end && *m_at == '}') {
                    ++m_at;
                    break;
                }
                return false;
            }
        }
        if (!inPlace) {
            members.reserve(m_members.size() - first);
            for (std::size_t k = first; k < m_members.size(); ++k)
                members.Container::emplace_back(std::move(m_members[k].first), std::move(m_members[k].second));
            m_members.resize(first);
        }
        usualCount = members.size();
        value = std::move(object);
        --m_depth;
        return true;
    }

    // A member whose name may have come before (its bit was set): it takes the earlier one's
    // value in that place, or is appended. There is room for it.
    static void setMember(Json::object_t& members, std::string name, Json member) {
        for (auto& existing : members) {
            if (existing.first == name) {
                existing.second = std::move(member);
                return;
            }
        }
        members.Container::emplace_back(std::move(name), std::move(member));
    }

    bool readArray(Json& value) {
        if (!enter())
            return false;
        Json array = Json::array();
        auto& elements = array.get_ref<Json::array_t&>();
        skipBlanks();
        if (m_at != m_end && *m_at == ']') {
            ++m_at;
        } else {
            for (;;) {
                Json element;
                if (!readValue(element))
                    return false;
                elements.push_back(std::move(element));
                skipBlanks();
                if (m_at != m_end && *m_at == ',') {
                    ++m_at;
                    continue;
                }
                if (m_at != m_end && *m_at == ']') {
                    ++m_at;
                    break;
                }
                return false;
            }
        }
        value = std::move(array);
        --m_depth;
        return true;
    }

    bool readHex4(char32_t& unit) {
        if (m_end - m_at < 4)
            return false;
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = text::hexDigitValue(*m_at++);
            if (digit < 0)
                return false;
            unit = (unit << 4) | static_cast<char32_t>(digit);
        }
        return true;
    }

    // True when a "\uDC00".."\uDFFF" escape stands at m_at.
    bool lowSurrogateFollows() const {
        if (m_end - m_at < 6 || m_at[0] != '\\' || m_at[1] != 'u')
            return false;
        char32_t low = 0;
        for (int k = 2; k < 6; ++k) {
            const int digit = text::hexDigitValue(m_at[k]);
            if (digit < 0)
                return false;
            low = (low << 4) | static_cast<char32_t>(digit);
        }
        return low >= 0xDC00 && low <= 0xDFFF;
    }

    // Passes eight bytes at a time over string bytes while none of the eight is a quote, a
    // backslash or a control character.
    void skipPlainWords() {
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
        auto hasZeroByte = [](std::uint64_t word) { return ((word - kOnes) & ~word & kHighBits) != 0; };
        while (m_end - m_at >= 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, m_at, 8);
            const bool control = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
            if (control || hasZeroByte(word ^ (kOnes * '"')) || hasZeroByte(word ^ (kOnes * '\\')))
                return;
            m_at += 8;
        }
    }

    // After the opening quote is m_at; the text's bytes are taken as they are.
    bool readString(std::string& text) {
        ++m_at;
        for (;;) {
            const char* plain = m_at;
            skipPlainWords();
            while (m_at != m_end && kPlainInString[static_cast<unsigned char>(*m_at)])
                ++m_at;
            text.append(plain, m_at);
            if (m_at == m_end)
                return false;
            const char c = *m_at++;
            if (c == '"')
                return true;
            if (c != '\\')
                return false; // a control character inside a string
            if (m_at == m_end)
                return false;
            switch (*m_at++) {
            case '"':
                text.push_back('"');
                break;
            case '\\':
                text.push_back('\\');
                break;
            case '/':
                text.push_back('/');
                break;
            case 'b':
                text.push_back('\b');
                break;
            case 'f':
                text.push_back('\f');
                break;
            case 'n':
                text.push_back('\n');
                break;
            case 'r':
                text.push_back('\r');
                break;
            case 't':
                text.push_back('\t');
                break;
            case 'u': {
                char32_t unit = 0;
                if (!readHex4(unit))
                    return false;
                if (unit >= 0xD800 && unit <= 0xDBFF && lowSurrogateFollows()) {
                    char32_t low = 0;
                    m_at += 2;
                    readHex4(low);
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                // A surrogate without its partner is still a character of a JSON string: it is
                // kept in its three-byte form, which the document reads as one character.
                text::appendUtf8(text, unit);
                break;
            }
            default:
                return false;
            }
        }
    }

    bool readNumber(Json& value) {
        const char* begin = m_at;
        auto digits = [this] {
            const char* start = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            return m_at != start;
        };
        const bool negative = m_at != m_end && *m_at == '-';
        if (negative)
            ++m_at;
        if (m_at != m_end && *m_at == '0')
            ++m_at;
        else if (!digits())
            return false;
        bool integer = true;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (!digits())
                return false;
            integer = false;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!digits())
                return false;
            integer = false;
        }
        if (integer) {
            if (negative) {
                std::int64_t number = 0;
                if (std::from_chars(begin, m_at, number).ec == std::errc()) {
                    value = number;
                    return true;
                }
            } else {
                std::uint64_t number = 0;
                if (std::from_chars(begin, m_at, number).ec == std::errc()) {
                    value = number;
                    return true;
                }
            }
        }
        double number = 0;
        const auto result = std::from_chars(begin, m_at, number);
        if (result.ec == std::errc::result_out_of_range) {
            // Still a JSON number: beyond the largest double it reads as infinity, below the
            // smallest as zero, as a script engine reads it.
            const double magnitude = overflows(std::string_view(begin, static_cast<std::size_t>(m_at - begin)))
                                         ? std::numeric_limits<double>::infinity()
                                         : 0.0;
            number = negative ? -magnitude : magnitude;
        } else if (result.ec != std::errc() || result.ptr != m_at) {
            return false;
        }
        value = number;
        return true;
    }

    // For a number text out of the double range: true when it is too large, false when too
    // small. Decides by the decimal exponent of its first significant digit.
    static bool overflows(std::string_view number) {
        std::size_t at = number.front() == '-' ? 1 : 0;
        long long integerDigits = 0;   // after leading zeros
        long long zerosAfterPoint = 0; // before the first significant digit, when the integer part is 0
        bool fraction = false;
        bool significant = false;
        for (; at < number.size() && number[at] != 'e' && number[at] != 'E'; ++at) {
            const char c = number[at];
            if (c == '.')
                fraction = true;
            else if (c != '0')
                significant = true;
            if (c == '.' || (significant && fraction))
                continue;
            if (!fraction && (significant || integerDigits > 0))
                ++integerDigits;
            else if (fraction)
                ++zerosAfterPoint;
        }
        if (!significant)
            return false;
        long long written = 0;
        bool writtenNegative = false;
        if (at < number.size()) {
            ++at;
            if (number[at] == '+' || number[at] == '-')
                writtenNegative = number[at++] == '-';
            for (; at < number.size(); ++at)
                written = std::min(written * 10 + (number[at] - '0'), 1'000'000'000LL);
        }
        const long long leading = integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1);
        return leading + (writtenNegative ? -written : written) > 0;
    }

    const char* m_at;
    const char* m_end;
    int m_depth = 0;
    int m_deepest = 0;
    std::vector<std::pair<std::string, Json>> m_members;
    // By depth: how many members the object read last at that depth had.
    std::array<std::size_t, kMaxDepth + 1> m_usualMemberCounts{};
};

} // namespace

bool readJson(std::string_view utf8, Json& value, int& depth) {
    Reader reader(utf8);
    Json read;
    if (!reader.readDocument(read))
        return false;
    value = std::move(read);
    depth = reader.deepest();
    return true;
}

} // namespace json::detail
