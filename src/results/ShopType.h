#pragma once

// Which shops a search covers.
namespace results {

/// The shops a search covers, in the order of the entries of 组合框1 (所有宝贝, 淘宝, 天猫):
/// each value is its entry's index.
enum class ShopType { All = 0, Taobao = 1, Tmall = 2 };

/// The shop type that entry `selection` of 组合框1 stands for; no selection (-1) or an index
/// outside the list searches every shop.
constexpr ShopType shopTypeOfSelection(int selection) {
    return selection >= static_cast<int>(ShopType::All) && selection <= static_cast<int>(ShopType::Tmall)
               ? static_cast<ShopType>(selection)
               : ShopType::All;
}

/// The index of the entry of 组合框1 that stands for `type`.
constexpr int selectionOfShopType(ShopType type) {
    return static_cast<int>(type);
}

} // namespace results
