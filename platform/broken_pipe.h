// Writing to a pipe nobody reads. On Linux such a write raises SIGPIPE,
// whose default ends the process at once: a program whose stderr (or
// stdout) is a pipe that was closed died the first time it had a line to
// print. Every program calls ignoreBrokenPipe first thing in main; from then
// on such a write fails with EPIPE and the program goes on (a line nobody
// reads is lost, nothing else). On Windows a write to a closed pipe only
// fails: nothing to do.
#pragma once

void ignoreBrokenPipe();
