/*
 * Defines an empty ignoreBrokenPipe for Windows, so portable callers link without conditionals.
 */
#include "broken_pipe.h"

void ignoreBrokenPipe()
{
}
