#pragma once

namespace cli {

/// kestrava-collect watch test NAME: sends a test message to each of the watch's channels and
/// says what each answered. argv[0] is "test". Answers 0 when every channel took it, 6 when
/// one did not, 2 for no such watch.
int runWatchTest(int argc, const char* const* argv);

} // namespace cli
