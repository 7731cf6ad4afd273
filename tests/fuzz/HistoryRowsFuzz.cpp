// The compact forms the history keeps rows in: any text packs and reads back to its bytes, any
// link splits and joins back, and bytes read from a damaged file are refused without being read
// past.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "history/RowPacking.h"

using fuzzinput::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = fuzzinput::fields(data, size, 2);
    const std::string_view text = fields[0];
    const std::string_view stored = fields[1];

    std::string packed;
    history::putText(packed, text);
    std::size_t at = 0;
    const auto back = history::takeText(packed, at);
    check(back.has_value() && *back == text && at == packed.size(), "a packed text reads back as it went in");

    const history::SplitLink split = history::splitLink(text);
    check(history::joinLink(split.prefix, split.tail) == text, "a split link joins back");
    check(split.tail >= -1, "a link's number is never negative");

    // Texts one after another from the stored bytes, as a page is read.
    for (at = 0; at < stored.size();) {
        const std::size_t before = at;
        if (!history::takeText(stored, at))
            break;
        check(at > before && at <= stored.size(), "a text read moves on within the bytes");
    }

    if (const auto runs = history::unpackRuns(stored))
        for (std::size_t i = 1; i < runs->size(); ++i)
            check((*runs)[i - 1] < (*runs)[i], "a run list is ascending without repeats");
    return 0;
}
