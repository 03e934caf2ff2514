#pragma once
// Every test program runs in folders of its own. Before main(), HOME and the
// XDG base folders (config, state, data, cache and runtime) are pointed into
// a temporary folder made for this run, whatever the shell or CTest
// exported, so that no test reads or writes the user's settings, journals,
// caches or sockets. The system's data folders (XDG_DATA_DIRS: dictionaries,
// fonts, Qt's plugins) are left as they are.
//
// A program that a test program starts (runInChild(), a test program that
// runs itself again as a helper) keeps the folders its parent gave it.
//
// Linked into every test program (vornemo_test_setup).

#include <QString>

struct PrivateFolders {
    QString home;
    QString config;  // XDG_CONFIG_HOME
    QString state;   // XDG_STATE_HOME
    QString data;    // XDG_DATA_HOME
    QString cache;   // XDG_CACHE_HOME
    QString runtime; // XDG_RUNTIME_DIR, mode 0700
};

// The folders the program started with. A variable that differs from them
// later was set by a test on purpose.
const PrivateFolders &privateFolders();

// Makes the six folders below base (home, its .config, .local/state,
// .local/share and .cache, and runtime) and returns them; nothing is set.
PrivateFolders makePrivateFolders(const QString &base);
