#pragma once
// The program's five windows, created once at start-up in this order and
// reachable through one global reference each.

#include "search/ersetzen.h"
#include "search/suchen.h"
#include "tools/help/about.h"
#include "tools/help/zusatz.h"

#include <optional>

class TMainForm;

extern TAboutBox *AboutBox;
extern TSearchDialog *SearchDialog;
extern TFindReplace *FindReplace;
extern TInfoForm *InfoForm;

// Creates the five windows (main window first) and returns the main window.
// Destroying it destroys the others.
TMainForm *createWindows(std::optional<QString> commandLineFile);
