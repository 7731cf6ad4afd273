#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace json {

namespace detail {
struct PathStep;
}

/// Kind codes answered by JsonDocument::GetMemberKind and taken by JsonDocument::Reset.
inline constexpr int kindNone = 0;   ///< missing or null (GetMemberKind); an empty object (Reset)
inline constexpr int kindNumber = 2; ///< a number
inline constexpr int kindObject = 4; ///< an object, and every kind not listed here (true, false)
inline constexpr int kindArray = 5;  ///< an array
inline constexpr int kindString = 6; ///< a string

/// One JSON value, read and changed by path.
///
/// A path continues a member expression after the document variable: member names joined by
/// ".", array elements as an index in square brackets ("data.pageList[0].title", "[3]"). Every
/// text that crosses this class is GBK; values are stored as Unicode inside.
///
/// A new document holds no value and answers empty results everywhere until OpenEngine or
/// Parse. Clone shares the value (a change through one is seen through the other);
/// GetMemberDocument and GetArrayItemDocument hand back independent deep copies.
///
/// Failures are never reported: a failed operation gives the empty value of its result kind
/// (the empty text, 0, false, the empty list, a document without a value) and changes nothing.
/// Only Parse tells success from failure. No exception leaves the class.
///
/// A document belongs to one thread; it takes no locks. Documents handed back by
/// GetMemberDocument and GetArrayItemDocument share storage with their source until either side
/// changes (copy on write), so they stay on the same thread as their source.
class JsonDocument {
public:
    JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    /// Drops this document's hold on the value; the value ends with its last holder.
    virtual ~JsonDocument();

    /// A new document that shares this document's value.
    virtual std::unique_ptr<JsonDocument> Clone() const;

    /// Lets the value go; every operation then gives empty results until OpenEngine or Parse.
    virtual void CloseEngine();

    /// Gives the document a fresh value of its own, an empty object. Clones keep the old one.
    virtual void OpenEngine();

    /// Replaces the value by the parsed JSON text, in a fresh holder (clones keep the old value).
    /// Answers true when the text is JSON and its value is not null; otherwise the value is null.
    virtual bool Parse(std::string_view text);

    /// The JSON text of the whole value; empty when there is none.
    virtual std::string ToJson() const;

    /// Sets the member at path to the string value, stored exactly as given.
    virtual void SetMemberString(std::string_view path, std::string_view value);

    /// Sets the member at path to the value of the JSON text; a text that is not JSON changes nothing.
    virtual void SetMemberJson(std::string_view path, std::string_view jsonText);

    /// Sets the member at path to the number, rounded to 13 significant digits.
    virtual void SetMemberNumber(std::string_view path, double number);

    /// The member as a number: a number itself, a string that holds a number that number, else 0.
    virtual double GetMemberNumber(std::string_view path) const;

    /// The member's JSON text; empty for a missing member.
    virtual std::string GetMemberJson(std::string_view path) const;

    /// The member's text (a string's characters, a number's decimal form), or its JSON text when
    /// asJson is set. Empty for a missing or null member and for the empty path.
    virtual std::string GetMemberText(std::string_view path, bool asJson = false) const;

    /// A new, independent document holding a deep copy of the member: null for a null member,
    /// no value at all for a missing one.
    virtual std::unique_ptr<JsonDocument> GetMemberDocument(std::string_view path) const;

    /// The element count of an array, the character count (UTF-16 units) of a string, else 0.
    /// The empty path means the whole value.
    virtual int GetArrayLength(std::string_view path) const;

    /// Appends the value to the array at path (empty path: the whole value), replacing a target
    /// that is missing or not an array by an empty array first. Without raw the value is appended
    /// as a string; with raw it is read as JSON text, and a text that is not JSON changes nothing.
    virtual void AppendToArray(std::string_view value, std::string_view path, bool raw = false);

    /// A new, independent document holding a deep copy of element index of the array at path
    /// (empty path: the whole value); no value when there is no such element.
    virtual std::unique_ptr<JsonDocument> GetArrayItemDocument(std::int32_t index, std::string_view path) const;

    /// Element index of the array at path as text, or as JSON text when asJson is set.
    virtual std::string GetArrayItemText(std::int32_t index, std::string_view path, bool asJson = false) const;

    /// Sets element index of the whole value: a string without raw, the JSON text's value with raw.
    virtual void SetArrayItem(std::int32_t index, std::string_view value, bool raw = false);

    /// Removes element index of the whole value (an array); a negative index counts from the end,
    /// an index at or past the end removes nothing.
    virtual void RemoveArrayItem(std::int32_t index);

    /// Kind 0 or 4: the value becomes an empty object; 5: an empty array; other codes: nothing.
    virtual void Reset(int kind);

    /// Replaces the whole value: by a string without raw, by the JSON text's value with raw.
    virtual void SetRootValue(std::string_view value, bool raw = false);

    /// True when the member at path exists and is not null.
    virtual bool HasMember(std::string_view path) const;

    /// The member names of the object at path in stored order ("0", "1", ... for an array).
    virtual std::vector<std::string> GetMemberNames(std::string_view path) const;

    /// The kind code of the value at path (empty path: the whole value); 0 when missing or null.
    virtual int GetMemberKind(std::string_view path) const;

    /// The document variable name, always "da".
    const std::string& name() const { return m_name; }

private:
    struct Holder;

    /// A new document sharing (copy on write) the value the steps lead to; no value when none.
    std::unique_ptr<JsonDocument> documentAt(const std::vector<detail::PathStep>& steps) const;

    std::shared_ptr<Holder> m_holder;
    std::string m_name;
};

} // namespace json
