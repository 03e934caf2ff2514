// Handlers of File > Print and File > Print Preview.

#include "app/mainform.h"
#include "appearance/printing.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

#include <QPrinter>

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

void TMainForm::PrintPreviewClick() {
    // As Print: an empty text has no pages to show.
    if (EditorEmpty())
        return;
    // The printer and the margins that Print would use now, without the
    // page-setup dialog.
    PageSetupComponent &setup = PageSetupComponent::of(this);
    QPrinter &printer = setup.printer();
    printer.setDocName(windowTitle());
    const PageRect pageRect = setup.pageRect();
    const bool printWanted =
        Prompts::current().printPreview(printer, [this, &pageRect](QPrinter &preview) {
            previewEditor(*editor(), preview, pageRect, progressWindow(this, windowTitle()));
        });
    // Print checks for file handles as the menu's Print does.
    if (printWanted && fileHandlesLeft())
        DruckenClick();
    else
        editor()->setFocus();
}
