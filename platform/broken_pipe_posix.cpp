#include "broken_pipe.h"

#include <csignal>

void ignoreBrokenPipe()
{
    // Inherited by programs this one starts: one that needs the default
    // (a video encoder fed through a pipe) restores it in its child.
    std::signal(SIGPIPE, SIG_IGN);
}
