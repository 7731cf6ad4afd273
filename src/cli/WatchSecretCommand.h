#pragma once

namespace cli {

/// kestrava-collect watch secret set NAME | remove NAME: keeps a channel's secret (the one its
/// *_variable names) in the system's credential store, read from standard input without echo,
/// never from an argument; or removes it. argv[0] is "secret". Answers 0, or 2 for a wrong use,
/// an empty secret, or a store that is missing or refused.
int runWatchSecret(int argc, const char* const* argv);

} // namespace cli
