#include "results/ResultsList.h"

#include <atomic>

namespace results {

std::uint64_t ResultsList::newRevision() {
    // Starts at 1: 0 is the stamp of lists that keep none.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace results
