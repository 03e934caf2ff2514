// Handler of File > Print.

#include "app/mainform.h"
#include "appearance/printing.h"
#include "widgets/richedit.h"

void TMainForm::DruckenClick() {
    // Deliberate: an empty text prints nothing and shows no dialog.
    if (EditorEmpty())
        return;
    PageSetupComponent &setup = PageSetupComponent::of(this);
    if (setup.execute(windowTitle()))
        printEditor(*editor(), setup.printer(), setup.pageRect(), windowTitle(),
                    progressWindow(this, windowTitle()));
    editor()->setFocus();
}
