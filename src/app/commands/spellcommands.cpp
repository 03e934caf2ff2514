// The spell-check tool button: the Editor goes to the checker, which carries
// on in its own dialog.

#include "app/mainform.h"
#include "tools/spellchecker.h"

void TMainForm::CheckBtnClick() { SpellChecker1->Check(editor()); }
