#pragma once
// The main window's page-setup component and printer object, and the
// Editor's print operation.

#include "document/pagelayout.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;
class QWidget;
class TRichEdit;

// Lives on the main window for the whole run: the margins last confirmed and
// the printer chosen last stay for the next Print.
class PageSetupComponent : public QObject {
    Q_OBJECT
public:
    explicit PageSetupComponent(QObject *window);
    ~PageSetupComponent() override;
    // The window's component, placed on it at first use.
    static PageSetupComponent &of(QObject *window);

    // The current printer: the system's default one, or printing to a PDF
    // file when the system has none.
    QPrinter &printer();
    MeasureUnit unit() const;
    const PageMargins &margins() const { return m_margins; }

    // Shows the page-setup dialog for a document; false on Cancel, when
    // nothing has changed. Printing to a PDF file offers the document's own
    // name with .pdf, and a name that is taken is only confirmed after the
    // user agreed to replace that file; No shows the dialog again.
    bool execute(const QString &documentName);
    // The page rectangle the confirmed margins give on the current printer.
    PageRect pageRect();

private:
    std::unique_ptr<QPrinter> m_printer;
    PageMargins m_margins{InitialMargin, InitialMargin, InitialMargin, InitialMargin};
    // The document the PDF file name was last confirmed for: printing it
    // again offers that name, another document its own.
    QString m_pdfDocument;
};

// Resolution, physical offsets and printable area of a printer.
PrinterMetrics printerMetrics(QPrinter &printer);

// Gives the printer the printable area its hardware allows: the page margins
// of the print engine become the printer's minimum margins.
void usePrintableArea(QPrinter &printer);

// Called after each printed page with the number of pages done and the first
// character not yet printed; false cancels the job.
using PrintProgress = std::function<bool(int pagesDone, long position, long length)>;

// The page loop that Print and Print Preview share: lays the Editor's whole
// text out page after page in the layout rectangle that pageRect gives, with
// painter open on printer, and starts a new page between them. Returns the
// number of pages, or nullopt when progress cancelled.
std::optional<int> paintEditorPages(TRichEdit &editor, QPrinter &printer, QPainter &painter,
                                    const PageRect &pageRect, const PrintProgress &progress);

// Prints the Editor's whole text as one job named title, page after page in
// the layout rectangle that pageRect gives. Returns false when cancelled; a
// printer that cannot be opened raises a PlatformError.
// A PDF goes to a new file beside the printer's output file and takes its
// name only when the job is complete: a cancelled or failed job leaves an
// earlier file of that name as it was, and no file of its own.
bool printEditor(TRichEdit &editor, QPrinter &printer, const PageRect &pageRect,
                 const QString &title, const PrintProgress &progress);

// Paints the pages that printEditor would print onto a print preview's
// printer; progress as for printEditor (a cancel shows the pages so far).
void previewEditor(TRichEdit &editor, QPrinter &preview, const PageRect &pageRect,
                   const PrintProgress &progress = {});

// Progress for long jobs: a window with a Cancel button that appears when
// printing takes a while.
PrintProgress progressWindow(QWidget *parent, const QString &title);
