#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "window-core/SaveFlows.h"

namespace windowtest {

// The window's dialog as a user answers it: each offer recorded, the queued answers given in turn
// (an empty path cancels), each with the type queued for it (none queued: the one offered).
class AnsweringDialog : public windowcore::SaveDialogView {
public:
    std::optional<windowcore::SaveAnswer> askSavePath(const windowcore::SaveOffer& offer) override {
        offers.push_back(offer);
        std::size_t type = offer.type;
        if (!types.empty()) {
            type = types.front();
            types.erase(types.begin());
        }
        if (answers.empty() || answers.front().empty()) {
            if (!answers.empty())
                answers.erase(answers.begin());
            return std::nullopt;
        }
        const std::filesystem::path answer = answers.front();
        answers.erase(answers.begin());
        return windowcore::SaveAnswer{answer, type};
    }
    std::vector<windowcore::SaveOffer> offers;
    std::vector<std::filesystem::path> answers;
    std::vector<std::size_t> types; // the type selected with each answer; none: the offer's
};

} // namespace windowtest
