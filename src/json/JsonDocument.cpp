#include "json/JsonDocument.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <nlohmann/json.hpp>

#include "json/JsonReader.h"
#include "json/JsonSyntax.h"
#include "text/CharacterTables.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "text/PerThread.h"

namespace json {

using Json = nlohmann::ordered_json;
using detail::PathRule;
using detail::PathStep;
using Steps = std::vector<PathStep>;

// The value a document sees. Clones share one holder. Sub-documents share the tree with their
// source (copy on write): `value` points into `tree`, and whoever changes a tree that another
// holder also uses first takes a copy of its own value. A document belongs to one thread, so
// the use count is a reliable test of sharing.
struct JsonDocument::Holder {
    std::shared_ptr<Json> tree;
    Json* value = nullptr;
};

namespace {

// An element index beyond the end by more than this is refused instead of padding the array
// with millions of nulls.
constexpr std::int64_t kMaxArrayGrowth = 100000;

// Integers up to this magnitude are written digit for digit; beyond it as a script's double.
constexpr std::int64_t kExactInteger = std::int64_t{1} << 53;

// Empties arrays and objects from the leaves up. The library's own destructor takes a
// container apart through a vector it fills with the children, which costs a parse's worth of
// moves; a container with no children leaves it nothing to do. Values nest at most kMaxDepth deep.
void emptyFromLeaves(Json& value) {
    if (value.is_array()) {
        auto& elements = value.get_ref<Json::array_t&>();
        for (Json& element : elements)
            emptyFromLeaves(element);
        elements.clear();
    } else if (value.is_object()) {
        auto& members = value.get_ref<Json::object_t&>();
        for (auto& member : members)
            emptyFromLeaves(member.second);
        members.clear();
    }
}

std::shared_ptr<Json> newTree(Json value) {
    return std::shared_ptr<Json>(new Json(std::move(value)), [](Json* tree) {
        emptyFromLeaves(*tree);
        delete tree;
    });
}

Json& ownValue(std::shared_ptr<Json>& tree, Json*& value) {
    if (tree.use_count() > 1) {
        tree = newTree(*value);
        value = tree.get();
    }
    return *value;
}

void replaceValue(std::shared_ptr<Json>& tree, Json*& value, Json replacement) {
    if (tree.use_count() > 1) {
        tree = newTree(std::move(replacement));
        value = tree.get();
    } else {
        *value = std::move(replacement);
    }
}

// GBK JSON text to UTF-8. An answer page is mostly ASCII: ASCII is copied as it is, eight bytes
// at a time, and each stretch from a non-ASCII byte to the next quote (the end of the string it
// stands in, since a quote is never the second byte of a GBK character) is converted in one piece.
std::string jsonTextToUtf8(std::string_view gbk) {
    const std::size_t size = gbk.size();
    std::string utf8;
    // Room for every GBK pair as three bytes; only the converters' fallback may need more.
    utf8.resize(size + size / 2);
    std::size_t written = 0;
    std::size_t at = 0;
    while (at < size) {
        char* out = utf8.data() + written;
        while (at + 8 <= size) {
            std::uint64_t word = 0;
            std::memcpy(&word, gbk.data() + at, 8);
            if ((word & 0x8080808080808080ULL) != 0)
                break;
            std::memcpy(out, &word, 8);
            out += 8;
            at += 8;
        }
        while (at < size && static_cast<unsigned char>(gbk[at]) < 0x80)
            *out++ = gbk[at++];
        written = static_cast<std::size_t>(out - utf8.data());
        if (at == size)
            break;
        std::size_t end = gbk.find('"', at);
        if (end == std::string_view::npos)
            end = size;
        const std::string_view stretch = gbk.substr(at, end - at);
        if (char* stretchEnd = text::writeGbkAsUtf8(out, stretch)) {
            written = static_cast<std::size_t>(stretchEnd - utf8.data());
        } else {
            const std::string converted = text::gbkToUtf8(stretch);
            utf8.resize(std::max(utf8.size(), written + converted.size() + (size - end) + (size - end) / 2));
            std::memcpy(utf8.data() + written, converted.data(), converted.size());
            written += converted.size();
        }
        at = end;
    }
    utf8.resize(written);
    return utf8;
}

// Reads a GBK JSON text, refusing nesting deeper than the document allows. `depth` tells how
// deep the value nests (0 for a scalar).
bool parseJson(std::string_view gbk, Json& value, int& depth) {
    const std::size_t nul = gbk.find('\0');
    const std::string utf8 = jsonTextToUtf8(nul == std::string_view::npos ? gbk : gbk.substr(0, nul));
    return detail::readJson(utf8, value, depth);
}

// The value to store: a string exactly as given, or the value of the JSON text when raw.
bool valueFromText(std::string_view gbk, bool raw, Json& value, int& depth) {
    if (raw)
        return parseJson(gbk, value, depth);
    value = text::gbkToUtf8(text::cutAtNul(gbk));
    depth = 0;
    return true;
}

double numberOf(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        double number = 0;
        if (detail::decimalNumber(value.get_ref<const std::string&>(), number))
            return number;
    }
    return 0;
}

std::string integerText(std::int64_t number, std::int64_t exactBelow, int significantDigits) {
    if (number > -exactBelow && number < exactBelow)
        return std::to_string(number);
    return detail::numberText(static_cast<double>(number), significantDigits);
}

std::string numberJsonText(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number < static_cast<std::uint64_t>(kExactInteger))
            return std::to_string(number);
        return detail::numberText(static_cast<double>(number), 0);
    }
    if (value.is_number_integer())
        return integerText(value.get<std::int64_t>(), kExactInteger, 0);
    const double number = value.get<double>();
    return std::isfinite(number) ? detail::numberText(number, 0) : "null";
}

// json2.js layout: no white space, members in stored order.
void writeJson(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out.push_back(',');
            first = false;
            detail::appendQuoted(out, key);
            out.push_back(':');
            writeJson(out, member);
        }
        out.push_back('}');
        break;
    }
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out.push_back(',');
            first = false;
            writeJson(out, element);
        }
        out.push_back(']');
        break;
    }
    case Json::value_t::string:
        detail::appendQuoted(out, value.get_ref<const std::string&>());
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        out += numberJsonText(value);
        break;
    default:
        out += "null";
        break;
    }
}

std::string jsonTextGbk(const Json& value) {
    std::string utf8;
    writeJson(utf8, value);
    return detail::storedToGbk(utf8);
}

// A value as the engine hands it back as text: a string's characters up to the first NUL, a
// number with up to 15 significant digits, nothing for null.
std::string plainTextGbk(const Json& value) {
    switch (value.type()) {
    case Json::value_t::string: {
        const auto& utf8 = value.get_ref<const std::string&>();
        const std::size_t nul = utf8.find('\0');
        return detail::storedToGbk(nul == std::string::npos ? std::string_view(utf8)
                                                            : std::string_view(utf8).substr(0, nul));
    }
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number < 1000000000000000ULL)
            return std::to_string(number);
        return detail::numberText(static_cast<double>(number), 15);
    }
    case Json::value_t::number_integer:
        return integerText(value.get<std::int64_t>(), 1000000000000000LL, 15);
    case Json::value_t::number_float:
        return detail::numberText(value.get<double>(), 15);
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Json::value_t::object:
    case Json::value_t::array:
        return jsonTextGbk(value);
    default:
        return {};
    }
}

// The member of the object with the name; nullptr when it has none. The thread remembers where
// each name was found last: the items of a result page share one layout, so one comparison
// mostly finds the name in the next item. Names in an object are unique, so a match anywhere
// is the match.
const Json* findMember(const Json& object, std::string_view name) {
    // The members as the vector they are stored in (the map's own operator[] takes a name).
    const Json::object_t::Container& members = object.get_ref<const Json::object_t&>();
    thread_local std::array<std::size_t, 64> lastPlaces{};
    const std::size_t slot = name.empty() ? 0
                                          : (name.size() * 7 + static_cast<unsigned char>(name.front()) * 3 +
                                             static_cast<unsigned char>(name.back())) %
                                                lastPlaces.size();
    std::size_t& lastPlace = lastPlaces[slot];
    if (lastPlace < members.size() && members[lastPlace].first == name)
        return &members[lastPlace].second;
    for (std::size_t place = 0; place < members.size(); ++place) {
        if (members[place].first == name) {
            lastPlace = place;
            return &members[place].second;
        }
    }
    return nullptr;
}

// One step down from `node` for reading. Answers nullptr for a missing member. The length of
// an array or a string, and a character of a string, are made up in `made`.
const Json* stepInto(const Json& node, const PathStep& step, Json& made) {
    if (node.is_object())
        return findMember(node, step.isIndex ? std::to_string(step.index) : step.name);
    if (!node.is_array() && !node.is_string())
        return nullptr;
    std::int64_t index = step.isIndex ? step.index : detail::indexFromName(step.name);
    if (!step.isIndex && index < 0) {
        if (step.name != "length")
            return nullptr;
        const std::size_t length =
            node.is_array() ? node.size() : detail::utf16Length(node.get_ref<const std::string&>());
        made = length;
        return &made;
    }
    if (index < 0)
        return nullptr;
    const auto position = static_cast<std::size_t>(index);
    if (node.is_array())
        return position < node.size() ? &node[position] : nullptr;
    std::string unit;
    if (!detail::utf16UnitAt(node.get_ref<const std::string&>(), position, unit))
        return nullptr;
    made = std::move(unit);
    return &made;
}

const Json* find(const Json& root, const Steps& steps, Json& made) {
    const Json* node = &root;
    for (const PathStep& step : steps) {
        node = stepInto(*node, step, made);
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

// The real node at the first `count` steps, for changing it; nullptr when missing.
Json* findNode(Json& root, const Steps& steps, std::size_t count) {
    Json* node = &root;
    for (std::size_t k = 0; k < count; ++k) {
        const PathStep& step = steps[k];
        if (node->is_object()) {
            const auto found = node->find(step.isIndex ? std::to_string(step.index) : step.name);
            if (found == node->end())
                return nullptr;
            node = &found.value();
        } else if (node->is_array()) {
            const std::int64_t index = step.isIndex ? step.index : detail::indexFromName(step.name);
            if (index < 0 || static_cast<std::size_t>(index) >= node->size())
                return nullptr;
            node = &(*node)[static_cast<std::size_t>(index)];
        } else {
            return nullptr;
        }
    }
    return node;
}

// Assigning to an array's length cuts the array or lengthens it with nulls, as a script does;
// a length that is not a whole number from 0 up changes nothing (the script refuses it too).
bool setArrayLength(Json& array, const Json& length) {
    double wanted = 0; // null reads as 0
    if (length.is_number())
        wanted = length.get<double>();
    else if (length.is_boolean())
        wanted = length.get<bool>() ? 1 : 0;
    else if (length.is_string() && !detail::decimalNumber(length.get_ref<const std::string&>(), wanted))
        return false;
    else if (length.is_structured())
        return false;
    if (!(wanted >= 0) || wanted != std::floor(wanted) || wanted > static_cast<double>(array.size()) + kMaxArrayGrowth)
        return false;
    auto& elements = array.get_ref<Json::array_t&>();
    elements.resize(static_cast<std::size_t>(wanted));
    return true;
}

// Stores the value at the path as a script assignment would: a member of an object is
// created or replaced, an element of an array set (the array grows with nulls); anything
// else (a missing parent, a parent that is no object or array) changes nothing.
bool assign(Json& root, const Steps& steps, Json value, int valueDepth) {
    if (static_cast<int>(steps.size()) + valueDepth > detail::kMaxDepth)
        return false;
    if (steps.empty()) {
        root = std::move(value);
        return true;
    }
    Json* parent = findNode(root, steps, steps.size() - 1);
    if (parent == nullptr)
        return false;
    const PathStep& last = steps.back();
    if (parent->is_object()) {
        (*parent)[last.isIndex ? std::to_string(last.index) : last.name] = std::move(value);
        return true;
    }
    if (!parent->is_array())
        return false;
    if (!last.isIndex && last.name == "length")
        return setArrayLength(*parent, value);
    const std::int64_t index = last.isIndex ? last.index : detail::indexFromName(last.name);
    if (index < 0 || index > static_cast<std::int64_t>(parent->size()) + kMaxArrayGrowth)
        return false;
    (*parent)[static_cast<std::size_t>(index)] = std::move(value);
    return true;
}

int kindOf(const Json* value) {
    if (value == nullptr || value->is_null())
        return kindNone;
    if (value->is_number())
        return kindNumber;
    if (value->is_string())
        return kindString;
    if (value->is_array())
        return kindArray;
    return kindObject;
}

// The steps of a path being read, kept per thread so that their storage is reused: the
// readers that use it call nothing that reads another path before they are done with it.
Steps& readingSteps() {
    return text::perThread<Steps>();
}

PathStep indexStep(std::int32_t index) {
    PathStep step;
    step.isIndex = true;
    step.index = index;
    return step;
}

// Runs an operation, turning any exception of the library into the empty result.
template <typename Result, typename Operation> Result guarded(Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return Result{};
    }
}

} // namespace

JsonDocument::JsonDocument() : m_name("da") {}

JsonDocument::~JsonDocument() = default;

std::unique_ptr<JsonDocument> JsonDocument::Clone() const {
    auto clone = std::make_unique<JsonDocument>();
    clone->m_holder = m_holder;
    clone->m_name = m_name;
    return clone;
}

void JsonDocument::CloseEngine() {
    m_holder.reset();
}

void JsonDocument::OpenEngine() {
    guarded<bool>([&] {
        auto holder = std::make_shared<Holder>();
        holder->tree = newTree(Json::object());
        holder->value = holder->tree.get();
        m_holder = std::move(holder);
        return true;
    });
}

bool JsonDocument::Parse(std::string_view text) {
    m_holder.reset();
    OpenEngine();
    return guarded<bool>([&] {
        if (!m_holder)
            return false;
        *m_holder->value = nullptr;
        Json parsed;
        int depth = 0;
        if (!parseJson(text, parsed, depth))
            return false;
        *m_holder->value = std::move(parsed);
        return !m_holder->value->is_null();
    });
}

std::string JsonDocument::ToJson() const {
    return guarded<std::string>([&]() -> std::string {
        if (!m_holder)
            return {};
        return jsonTextGbk(*m_holder->value);
    });
}

void JsonDocument::SetMemberString(std::string_view path, std::string_view value) {
    guarded<bool>([&] {
        Steps steps;
        if (!m_holder || !detail::parsePath(path, PathRule::Dot, steps))
            return false;
        Json stored;
        int depth = 0;
        valueFromText(value, false, stored, depth);
        return assign(ownValue(m_holder->tree, m_holder->value), steps, std::move(stored), depth);
    });
}

void JsonDocument::SetMemberJson(std::string_view path, std::string_view jsonText) {
    guarded<bool>([&] {
        Steps steps;
        Json stored;
        int depth = 0;
        if (!m_holder || !detail::parsePath(path, PathRule::Dot, steps) || !parseJson(jsonText, stored, depth))
            return false;
        return assign(ownValue(m_holder->tree, m_holder->value), steps, std::move(stored), depth);
    });
}

void JsonDocument::SetMemberNumber(std::string_view path, double number) {
    guarded<bool>([&] {
        Steps steps;
        // "%.13g" writes nan and inf, which a script cannot read back: such a number changes nothing.
        if (!m_holder || !std::isfinite(number) || !detail::parsePath(path, PathRule::Dot, steps))
            return false;
        return assign(ownValue(m_holder->tree, m_holder->value), steps, Json(detail::roundToSignificant(number, 13)),
                      0);
    });
}

double JsonDocument::GetMemberNumber(std::string_view path) const {
    return guarded<double>([&] {
        Steps steps;
        if (!m_holder || !detail::parsePath(path, PathRule::Dot, steps))
            return 0.0;
        Json made;
        const Json* value = find(*m_holder->value, steps, made);
        return value == nullptr ? 0.0 : numberOf(*value);
    });
}

std::string JsonDocument::GetMemberJson(std::string_view path) const {
    return guarded<std::string>([&]() -> std::string {
        Steps steps;
        if (!m_holder || !detail::parsePath(path, PathRule::Dot, steps))
            return {};
        Json made;
        const Json* value = find(*m_holder->value, steps, made);
        return value == nullptr ? std::string() : jsonTextGbk(*value);
    });
}

std::string JsonDocument::GetMemberText(std::string_view path, bool asJson) const {
    return guarded<std::string>([&]() -> std::string {
        if (!m_holder)
            return {};
        Json made;
        const Json* value = nullptr;
        if (detail::isPlainName(path)) {
            // One member name, read without building a list of steps.
            if (m_holder->value->is_object()) {
                value = findMember(*m_holder->value, path);
            } else {
                PathStep step;
                step.name.assign(path);
                value = stepInto(*m_holder->value, step, made);
            }
        } else {
            Steps steps;
            if (!detail::parsePath(path, PathRule::Member, steps))
                return {};
            value = find(*m_holder->value, steps, made);
        }
        if (value == nullptr)
            return {};
        return asJson ? jsonTextGbk(*value) : plainTextGbk(*value);
    });
}

std::unique_ptr<JsonDocument> JsonDocument::documentAt(const Steps& steps) const {
    auto document = std::make_unique<JsonDocument>();
    guarded<bool>([&] {
        Json made;
        const Json* value = find(*m_holder->value, steps, made);
        if (value == nullptr)
            return false;
        auto holder = std::make_shared<Holder>();
        if (value == &made) {
            holder->tree = newTree(std::move(made));
            holder->value = holder->tree.get();
        } else {
            holder->tree = m_holder->tree;
            holder->value = const_cast<Json*>(value); // changed only after a copy of its own
        }
        document->m_holder = std::move(holder);
        return true;
    });
    return document;
}

std::unique_ptr<JsonDocument> JsonDocument::GetMemberDocument(std::string_view path) const {
    Steps& steps = readingSteps();
    if (!m_holder || !guarded<bool>([&] { return detail::parsePath(path, PathRule::Member, steps); }))
        return std::make_unique<JsonDocument>();
    return documentAt(steps);
}

int JsonDocument::GetArrayLength(std::string_view path) const {
    return guarded<int>([&] {
        Steps& steps = readingSteps();
        if (!m_holder || !detail::parsePath(path, PathRule::Target, steps))
            return 0;
        PathStep length;
        length.name = "length";
        steps.push_back(std::move(length));
        Json made;
        const Json* value = find(*m_holder->value, steps, made);
        if (value == nullptr)
            return 0;
        const double number = std::trunc(numberOf(*value));
        if (!(number > INT_MIN && number < INT_MAX))
            return 0;
        return static_cast<int>(number);
    });
}

void JsonDocument::AppendToArray(std::string_view value, std::string_view path, bool raw) {
    guarded<bool>([&] {
        Steps steps;
        Json element;
        int depth = 0;
        if (!m_holder || !detail::parsePath(path, PathRule::Target, steps) ||
            !valueFromText(value, raw, element, depth))
            return false;
        if (static_cast<int>(steps.size()) + 1 + depth > detail::kMaxDepth)
            return false;
        Json& root = ownValue(m_holder->tree, m_holder->value);
        if (Json* target = findNode(root, steps, steps.size()); target != nullptr && target->is_array()) {
            target->push_back(std::move(element));
            return true;
        }
        Json array = Json::array();
        array.push_back(std::move(element));
        return assign(root, steps, std::move(array), depth + 1);
    });
}

std::unique_ptr<JsonDocument> JsonDocument::GetArrayItemDocument(std::int32_t index, std::string_view path) const {
    Steps& steps = readingSteps();
    const bool found = m_holder && guarded<bool>([&] {
                           if (!detail::parsePath(path, PathRule::Target, steps))
                               return false;
                           steps.push_back(indexStep(index));
                           return true;
                       });
    return found ? documentAt(steps) : std::make_unique<JsonDocument>();
}

std::string JsonDocument::GetArrayItemText(std::int32_t index, std::string_view path, bool asJson) const {
    return guarded<std::string>([&]() -> std::string {
        Steps steps;
        if (!m_holder || !detail::parsePath(path, PathRule::Target, steps))
            return {};
        steps.push_back(indexStep(index));
        Json made;
        const Json* value = find(*m_holder->value, steps, made);
        if (value == nullptr)
            return {};
        return asJson ? jsonTextGbk(*value) : plainTextGbk(*value);
    });
}

void JsonDocument::SetArrayItem(std::int32_t index, std::string_view value, bool raw) {
    guarded<bool>([&] {
        Json element;
        int depth = 0;
        if (!m_holder || !valueFromText(value, raw, element, depth))
            return false;
        if (!m_holder->value->is_array() && !m_holder->value->is_object())
            return false;
        Steps steps(1);
        steps[0].isIndex = true;
        steps[0].index = index;
        return assign(ownValue(m_holder->tree, m_holder->value), steps, std::move(element), depth);
    });
}

void JsonDocument::RemoveArrayItem(std::int32_t index) {
    guarded<bool>([&] {
        if (!m_holder || !m_holder->value->is_array())
            return false;
        // splice(index, 1): a negative start counts from the end and stops at the first element.
        const auto size = static_cast<std::int64_t>(m_holder->value->size());
        std::int64_t start = index < 0 ? size + index : index;
        if (start < 0)
            start = 0;
        if (start >= size)
            return false;
        Json& array = ownValue(m_holder->tree, m_holder->value);
        array.erase(static_cast<std::size_t>(start));
        return true;
    });
}

void JsonDocument::Reset(int kind) {
    guarded<bool>([&] {
        if (!m_holder)
            return false;
        if (kind == kindNone || kind == kindObject)
            replaceValue(m_holder->tree, m_holder->value, Json::object());
        else if (kind == kindArray)
            replaceValue(m_holder->tree, m_holder->value, Json::array());
        return true;
    });
}

void JsonDocument::SetRootValue(std::string_view value, bool raw) {
    guarded<bool>([&] {
        Json stored;
        int depth = 0;
        if (!m_holder || !valueFromText(value, raw, stored, depth))
            return false;
        replaceValue(m_holder->tree, m_holder->value, std::move(stored));
        return true;
    });
}

bool JsonDocument::HasMember(std::string_view path) const {
    return guarded<bool>([&] {
        Steps steps;
        if (!m_holder || !detail::parsePath(path, PathRule::Dot, steps))
            return false;
        Json made;
        const Json* value = find(*m_holder->value, steps, made);
        return value != nullptr && !value->is_null();
    });
}

std::vector<std::string> JsonDocument::GetMemberNames(std::string_view path) const {
    return guarded<std::vector<std::string>>([&]() -> std::vector<std::string> {
        Steps steps;
        if (!m_holder || !detail::parsePath(path, PathRule::Target, steps))
            return {};
        Json made;
        const Json* value = find(*m_holder->value, steps, made);
        if (value == nullptr)
            return {};
        // The names come back as one text, each followed by ","; the text ends at a NUL, and a
        // name holding a comma splits into pieces, as in the engine.
        std::string joined;
        if (value->is_object()) {
            for (const auto& [key, member] : value->items()) {
                joined += key;
                joined += ',';
            }
        } else if (value->is_array()) {
            for (std::size_t k = 0; k < value->size(); ++k) {
                joined += std::to_string(k);
                joined += ',';
            }
        }
        return text::split(detail::storedToGbk(text::cutAtNul(joined)), ",");
    });
}

int JsonDocument::GetMemberKind(std::string_view path) const {
    return guarded<int>([&] {
        Steps steps;
        if (!m_holder || !detail::parsePath(path, PathRule::Target, steps))
            return kindNone;
        Json made;
        return kindOf(find(*m_holder->value, steps, made));
    });
}

} // namespace json
