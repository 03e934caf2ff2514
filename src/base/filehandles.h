#pragma once

// Raises the soft limit of open files to the hard limit: the window system,
// the file dialogs and the help viewer all take descriptors, and running out
// of them aborts inside libraries that cannot report it. False when the
// limit could not be read or changed.
bool raiseOpenFileLimit();

// How many more files this process may open before it reaches its limit;
// 0 when not even the count can be taken.
int freeFileHandles();
