// What the display probe and the GL tests read from the backend beyond the
// portable display record; one small file per platform.
#pragma once

// The swap interval the driver reports now (SDL: -1 for adaptive sync).
int readSwapInterval();

// Prints how the backend made its window, one "key value" line per fact.
void printBackendSetup();
