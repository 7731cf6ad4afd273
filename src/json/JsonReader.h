#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace json::detail {

/// Reads a strict JSON text (UTF-8, white space around the value allowed, nothing else) into
/// `value`. False for anything that is not one JSON value, and for arrays and objects nested
/// deeper than kMaxDepth; `value` is then unchanged. `depth` tells how deep the value nests
/// (0 for a scalar). A member name that comes twice keeps its first place and its last value.
bool readJson(std::string_view utf8, nlohmann::ordered_json& value, int& depth);

} // namespace json::detail
