/*
 * Answers CR LF; linking both definitions of fileLineEnds() would clash.
 */
#include "posts/PostText.h"

namespace posts {

LineEnds fileLineEnds() {
    return LineEnds::CrLf;
}

} // namespace posts
