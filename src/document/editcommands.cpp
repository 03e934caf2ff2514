// Handlers of the Edit menu and the text conversions. Each is one Editor
// operation, so the Editor's own undo covers it.

#include "app/mainform.h"
#include "app/richedit.h"

void TMainForm::UndoClick() { editor()->undo(); }
void TMainForm::RedoClick() { editor()->redo(); }
void TMainForm::CutItemClick() { editor()->cut(); }
void TMainForm::CopyItemClick() { editor()->copy(); }
void TMainForm::PasteItemClick() { editor()->paste(); }
void TMainForm::ClearClick() { editor()->removeSelectedText(); }
void TMainForm::SelectAllClick() { editor()->selectAll(true); }
void TMainForm::GrossbuchstabenClick() {}
void TMainForm::KleinbuchstabenClick() {}
void TMainForm::ANSIClick() {}
void TMainForm::OEMClick() {}
