#include "app/TitleOrder.h"

#include <algorithm>
#include <numeric>
#include <string>

#include <QCollator>
#include <QLocale>
#include <QString>

#include "text/Codepage.h"

namespace app {

std::vector<std::uint32_t> chineseTitleRanks(const std::vector<std::string_view>& titles) {
    const QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // One sort key per title: comparing keys is far cheaper than collating the texts at every
    // comparison of the sort.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(titles.size());
    for (const std::string_view title : titles) {
        const std::string utf8 = text::gbkToUtf8(title);
        keys.push_back(collator.sortKey(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))));
    }
    std::vector<int> order(titles.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<std::uint32_t> ranks(titles.size());
    std::uint32_t rank = 0;
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (at > 0 && keys[order[at - 1]].compare(keys[order[at]]) != 0)
            ++rank;
        ranks[order[at]] = rank;
    }
    return ranks;
}

} // namespace app
