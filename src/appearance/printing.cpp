#include "appearance/printing.h"

#include "app/platformerror.h"
#include "app/prompts.h"
#include "app/richedit.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStandardPaths>

namespace {
const QString NoDefaultPrinter = QStringLiteral("There is no default printer currently selected");
const QString PrinterNotValid = QStringLiteral("Printer selected is not valid");
} // namespace

PageSetupComponent::PageSetupComponent(QObject *window) : QObject(window) {
    setObjectName(QStringLiteral("PageSetupDialog"));
}

PageSetupComponent::~PageSetupComponent() = default;

PageSetupComponent &PageSetupComponent::of(QObject *window) {
    if (auto *found = window->findChild<PageSetupComponent *>(QStringLiteral("PageSetupDialog"),
                                                              Qt::FindDirectChildrenOnly))
        return *found;
    return *new PageSetupComponent(window);
}

QPrinter &PageSetupComponent::printer() {
    if (!m_printer) {
        // Qt starts on the system's default printer and falls back to a PDF
        // file when there is none.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!printer->isValid())
            throw PlatformError(NoDefaultPrinter);
        usePrintableArea(*printer);
        m_printer = std::move(printer);
    }
    return *m_printer;
}

MeasureUnit PageSetupComponent::unit() const { return effectiveUnit(QLocale().measurementSystem()); }

bool PageSetupComponent::execute(const QString &documentName) {
    QPrinter &current = printer();
    if (current.outputFormat() == QPrinter::PdfFormat && current.outputFileName().isEmpty())
        current.setOutputFileName(
            defaultPdfPath(documentName, QStandardPaths::writableLocation(QStandardPaths::HomeLocation)));
    PageMargins margins = m_margins;
    if (!Prompts::current().pageSetup(current, margins, unit()))
        return false;
    m_margins = margins;
    usePrintableArea(current);
    return true;
}

PageRect PageSetupComponent::pageRect() {
    const PrinterMetrics metrics = printerMetrics(printer());
    return unit() == MeasureUnit::Inches ? InchMarginsToPageRect(m_margins, metrics)
                                         : MetricMarginsToPageRect(m_margins, metrics);
}

PrinterMetrics printerMetrics(QPrinter &printer) {
    const int dpi = printer.resolution();
    const QRect paint = printer.pageLayout().paintRectPixels(dpi);
    return {printer.logicalDpiX(), printer.logicalDpiY(), paint.left(), paint.top(), printer.width(),
            printer.height()};
}

void usePrintableArea(QPrinter &printer) {
    printer.setFullPage(false);
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
}

bool printEditor(TRichEdit &editor, QPrinter &printer, const PageRect &pageRect, const QString &title,
                 const PrintProgress &progress) {
    printer.setDocName(title);
    if (!printer.isValid())
        throw PlatformError(PrinterNotValid);
    const PrinterMetrics metrics = printerMetrics(printer);
    const PageRect twips = layoutRectTwips(pageRect, metrics);
    // Scintilla lays out in device pixels. Its own text margins (the
    // Editor's border on screen) would shift the text off the page
    // rectangle, so the area is widened by them.
    const long innerLeft = editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINLEFT);
    const long innerRight = editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT);
    const QRect area(QPoint(twipsToPixels(twips.left, metrics.dpiX) - int(innerLeft),
                            twipsToPixels(twips.top, metrics.dpiY)),
                     QPoint(twipsToPixels(twips.right, metrics.dpiX) + int(innerRight) - 1,
                            twipsToPixels(twips.bottom, metrics.dpiY) - 1));

    QPainter painter;
    if (!painter.begin(&printer))
        throw PlatformError(PrinterNotValid);
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, 0L);
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                         long(QsciScintillaBase::SC_PRINT_COLOURONWHITE));
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, long(QsciScintillaBase::SC_WRAP_WORD));

    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    long position = 0;
    int pages = 0;
    for (;;) {
        const long next = editor.SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, 1UL, &painter, area,
                                               position, length);
        ++pages;
        // A page that took nothing would be printed for ever.
        const bool more = next != -1 && next < length && next > position;
        if (progress && !progress(pages, more ? next : length, length)) {
            // A job that cannot be taken back leaves no half-written file.
            const bool aborted = printer.abort();
            painter.end();
            if (!aborted && printer.outputFormat() == QPrinter::PdfFormat)
                QFile::remove(printer.outputFileName());
            return false;
        }
        if (!more)
            break;
        printer.newPage();
        position = next;
    }
    painter.end();
    return true;
}

PrintProgress progressWindow(QWidget *parent, const QString &title) {
    auto dialog = std::make_shared<QProgressDialog>(parent);
    dialog->setObjectName(QStringLiteral("PrintProgress"));
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setRange(0, 1000);
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    return [dialog](int pagesDone, long position, long length) {
        dialog->setLabelText(QStringLiteral("Printing page %1").arg(pagesDone + 1));
        dialog->setValue(length > 0 ? int(qint64(position) * 1000 / length) : 1000);
        return !dialog->wasCanceled();
    };
}
