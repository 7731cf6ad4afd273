/*
 * Answers LF for fileLineEnds(); a program links one definition only.
 */
#include "posts/PostText.h"

namespace posts {

LineEnds fileLineEnds() {
    return LineEnds::Lf;
}

} // namespace posts
