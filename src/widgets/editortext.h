#pragma once
// The text conversions applied to the Editor: each changes the Editor with
// one replacement, so one Undo takes it back, and a conversion that changes
// nothing leaves the Editor untouched.

#include "document/textconversion.h"

#include <functional>

class TRichEdit;

// Converts the selection; afterwards nothing is selected and the caret
// stands after the converted text. False when the text stayed the same.
// keepWithin: the code page of a legacy document, whose characters alone
// the result may use.
bool changeSelectionCase(TRichEdit *editor, LetterCase letterCase, const QString &localeName,
                         const SingleByteCodePage *keepWithin = nullptr);

// Converts the whole text, whatever is selected. When the text changed the
// selection is gone and the caret stays on its character. False when the
// text stayed the same; then the Editor is not touched at all. stepHook
// runs whenever the conversion is undone (false) or redone (true).
bool convertEditorCodePage(TRichEdit *editor, CodePageDirection direction,
                           const SingleByteCodePage &ansi, const SingleByteCodePage &oem,
                           const std::function<void(bool redone)> &stepHook = {});
