#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "results/ResultsList.h"

// Post templates: a text with fields in braces that turns one row into what a user posts.
namespace posts {

/// What a field of a template stands for.
enum class Field {
    Title,              // {标题}
    Price,              // {单价}
    Commission,         // {佣金}
    CommissionRate,     // {佣金比率}
    MonthlySales,       // {月销量}
    MonthlyPromotions,  // {月推广量}
    MonthlyExpenditure, // {月支出佣金}
    DaysLeft,           // {剩余天数}
    Link,               // {链接}
    Keyword,            // {关键词}
    Number,             // {序号}: the post's place among those made together, from 1
    Date,               // {日期}: the day the posts are made, YYYY-MM-DD
};

/// One row as a post sees it: its cells as shown (GBK), the keyword that found it (empty
/// where nobody knows it), its place among the posts made together and the day.
struct PostItem {
    results::Row cells;
    std::string keyword;
    int number = 1;
    std::string date;
};

/// Why a template text was refused: where (1-based line and column, counted in characters)
/// and a GBK reason such as 未知字段“{价格}”.
struct TemplateProblem {
    int line = 1;
    int column = 1;
    std::string reason;
};

/// A parsed template. Literal text keeps its line breaks as LF; every other control
/// character is left out, so the output is text for a person.
class PostTemplate {
public:
    /// Parses a GBK template. `{{` and `}}` stand for braces; `{name}` or `{name:N}` (N from 1
    /// to 9999 characters) for a field. An unknown field, a brace left open, a lone `}` or a bad
    /// length is refused with where it stands.
    static std::variant<PostTemplate, TemplateProblem> parse(std::string_view gbkText);

    /// The post for `item`: the literal text and each field's cell, a field with a length
    /// cut to that many characters (at a character boundary) followed by "…" when it was
    /// longer. Control characters in a cell become spaces; lines end in LF.
    std::string render(const PostItem& item) const;

    /// The fields in the order they stand, for a view that shows what the template uses.
    std::vector<Field> fields() const;

private:
    struct Piece {
        std::string literal; // used when `field` is empty
        std::optional<Field> field;
        std::size_t maxCharacters = 0; // 0: the whole cell
    };
    std::vector<Piece> m_pieces;
};

/// The field's name as it stands in braces (GBK, without the braces).
std::string fieldName(Field field);

/// The built-in template: title; price, commission and rate; link: one item per block.
std::string builtInTemplateText();

} // namespace posts
