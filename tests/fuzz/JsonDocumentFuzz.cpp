// The JSON document: reads the input's JSON text, asks it what the input's paths lead to,
// writes through it, and checks that every JSON text it writes reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "json/JsonDocument.h"
#include "text/Codepage.h"

using fuzzinput::check;

namespace {

// Writing the whole value and reading that text again must give a document that writes the
// same text.
void checkWrittenTextReadsBack(const json::JsonDocument& document) {
    const std::string written = document.ToJson();
    if (written.empty() || written == "null")
        return;
    json::JsonDocument again;
    check(again.Parse(written), "written JSON text does not read back");
    check(again.ToJson() == written, "written JSON text reads back as a different value");
}

// A path that names a member the same way for every operation: the empty path and a leading
// index mean the whole value to some operations and nothing to others.
bool isMemberPath(std::string_view path) {
    return !path.empty() && path.front() != '[';
}

void query(const json::JsonDocument& document, std::string_view path, std::int32_t index) {
    const std::string memberJson = document.GetMemberJson(path);
    document.GetMemberText(path);
    document.GetMemberText(path, true);
    document.GetMemberNumber(path);
    document.GetArrayLength(path);
    document.GetMemberNames(path);
    document.GetArrayItemText(index, path, true);
    const int kind = document.GetMemberKind(path);
    checkWrittenTextReadsBack(*document.GetArrayItemDocument(index, path));
    const std::unique_ptr<json::JsonDocument> member = document.GetMemberDocument(path);
    if (!isMemberPath(path))
        return;
    check(document.HasMember(path) == (kind != json::kindNone), "HasMember disagrees with GetMemberKind");
    if (kind != json::kindNone) {
        check(member->ToJson() == memberJson, "member document and member JSON text differ");
        checkWrittenTextReadsBack(*member);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // queryPath \n writePath \n value \n JSON text
    const auto field = fuzzinput::fields(data, size, 4);
    const std::string_view queryPath = field[0];
    const std::string_view writePath = field[1];
    const std::string_view value = field[2];
    const std::int32_t index = size > 0 ? static_cast<std::int8_t>(data[0]) : 0;

    json::JsonDocument document;
    document.Parse(field[3]);
    checkWrittenTextReadsBack(document);
    query(document, queryPath, index);

    const std::unique_ptr<json::JsonDocument> clone = document.Clone();
    document.SetMemberString(writePath, value);
    if (isMemberPath(writePath) && document.GetMemberKind(writePath) == json::kindString &&
        value.find('\0') == std::string_view::npos) {
        // GBK that has no Unicode form is stored as "?"; everything else comes back as given.
        const std::string stored = text::utf8ToGbk(text::gbkToUtf8(value));
        check(document.GetMemberText(writePath) == stored, "a stored string reads back differently");
    }
    checkWrittenTextReadsBack(document);
    checkWrittenTextReadsBack(*clone);

    document.SetMemberJson(writePath, value);
    document.AppendToArray(value, writePath, true);
    document.AppendToArray(value, queryPath, false);
    document.SetMemberNumber(queryPath, document.GetMemberNumber(writePath));
    checkWrittenTextReadsBack(document);
    query(document, writePath, index);

    document.SetArrayItem(index, value, true);
    document.SetArrayItem(index, value, false);
    document.RemoveArrayItem(index);
    checkWrittenTextReadsBack(document);
    document.SetRootValue(value, true);
    checkWrittenTextReadsBack(document);
    document.SetRootValue(value, false);
    checkWrittenTextReadsBack(document);
    return 0;
}
