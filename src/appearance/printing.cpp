#include "appearance/printing.h"

#include "base/platformerror.h"
#include "base/stagedfile.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString NoDefaultPrinter = QStringLiteral("There is no default printer currently selected");
const QString PrinterNotValid = QStringLiteral("Printer selected is not valid");
const QString ReplaceQuestion = QStringLiteral("%1 already exists.\nDo you want to replace it?");
const QString PdfNotWritten = QStringLiteral("Could not write the PDF file %1");

// Anything under the name counts, a dangling link too.
bool nameTaken(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Holds a PDF job's output in a new file beside the file asked for, until
// the job is complete and the file takes the name asked for. Until then
// the printer writes to the new file, which nobody but us may read;
// otherwise the printer is left alone.
class PdfStaging {
public:
    explicit PdfStaging(QPrinter &printer) : m_printer(printer) {
        if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
            return;
        m_target = printer.outputFileName();
        // Made exclusively, as the safe save makes its new file, so that no
        // other file is ever written.
        m_staged.emplace(QFile::encodeName(QFileInfo(m_target).absoluteFilePath()), O_RDWR);
        if (!m_staged->isOpen())
            throw PlatformError(PrinterNotValid);
        printer.setOutputFileName(QFile::decodeName(m_staged->path()));
    }
    ~PdfStaging() {
        // A job that did not finish takes its file with it.
        if (m_staged)
            m_printer.setOutputFileName(m_target);
    }
    PdfStaging(const PdfStaging &) = delete;
    PdfStaging &operator=(const PdfStaging &) = delete;

    // Gives the finished file the name asked for; the painter has ended.
    void commit() {
        if (!m_staged)
            return;
        m_printer.setOutputFileName(m_target);
        // The mode of the file it replaces, or of any new file there, only
        // now that it is complete.
        struct stat old {};
        const QByteArray target = QFile::encodeName(QFileInfo(m_target).absoluteFilePath());
        if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
            ::fchmod(m_staged->handle(), old.st_mode & 07777);
        else
            m_staged->takeNewFileMode();
        if (!complete(m_staged->handle()) || m_staged->commit() != 0)
            throw PlatformError(PdfNotWritten.arg(m_target));
    }

private:
    // Ending in the PDF's end-of-file mark: a write that failed on the way
    // (a full disk) leaves a file that does not.
    static bool complete(int fd) {
        char tail[32] = {};
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_size <= 0)
            return false;
        const off_t start =
            info.st_size > off_t(sizeof tail) ? info.st_size - off_t(sizeof tail) : 0;
        const ssize_t n = ::pread(fd, tail, size_t(info.st_size - start), start);
        return n == info.st_size - start && QByteArrayView(tail, n).trimmed().endsWith("%%EOF");
    }

    QPrinter &m_printer;
    QString m_target;
    std::optional<StagedFile> m_staged;
};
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

MeasureUnit PageSetupComponent::unit() const {
    return effectiveUnit(QLocale().measurementSystem());
}

bool PageSetupComponent::execute(const QString &documentName) {
    QPrinter &current = printer();
    // The job's name; the dialog also offers it as a PDF file name.
    current.setDocName(documentName);
    if (current.outputFormat() == QPrinter::PdfFormat &&
        (current.outputFileName().isEmpty() || documentName != m_pdfDocument))
        current.setOutputFileName(defaultPdfPath(
            documentName, QStandardPaths::writableLocation(QStandardPaths::HomeLocation)));
    PageMargins margins = m_margins;
    for (;;) {
        if (!Prompts::current().pageSetup(current, margins, unit()))
            return false;
        if (current.outputFormat() != QPrinter::PdfFormat || !nameTaken(current.outputFileName()))
            break;
        const QString file = QDir::toNativeSeparators(current.outputFileName());
        if (Prompts::current().confirm(ReplaceQuestion.arg(file)) == Prompts::Answer::Yes)
            break;
    }
    if (current.outputFormat() == QPrinter::PdfFormat)
        m_pdfDocument = documentName;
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
    return {printer.logicalDpiX(), printer.logicalDpiY(), paint.left(),
            paint.top(),           printer.width(),       printer.height()};
}

void usePrintableArea(QPrinter &printer) {
    printer.setFullPage(false);
    printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
}

std::optional<int> paintEditorPages(TRichEdit &editor, QPrinter &printer, QPainter &painter,
                                    const PageRect &pageRect, const PrintProgress &progress) {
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

    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTMAGNIFICATION, 0L);
    // Paper is white. The text colour a user chose is printed as it is;
    // one that only follows the screen's palette (near white on a dark
    // desktop) is printed black.
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                         long(editor.look().text.isValid()
                                  ? QsciScintillaBase::SC_PRINT_COLOURONWHITE
                                  : QsciScintillaBase::SC_PRINT_BLACKONWHITE));
    editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE,
                         long(QsciScintillaBase::SC_WRAP_WORD));

    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    long position = 0;
    int pages = 0;
    for (;;) {
        const long next = editor.SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, 1UL, &painter,
                                               area, position, length);
        ++pages;
        // A page that took nothing would be printed for ever.
        const bool more = next != -1 && next < length && next > position;
        if (progress && !progress(pages, more ? next : length, length))
            return std::nullopt;
        if (!more)
            return pages;
        printer.newPage();
        position = next;
    }
}

bool printEditor(TRichEdit &editor, QPrinter &printer, const PageRect &pageRect,
                 const QString &title, const PrintProgress &progress) {
    printer.setDocName(title);
    if (!printer.isValid())
        throw PlatformError(PrinterNotValid);

    PdfStaging pdf(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw PlatformError(PrinterNotValid);
    if (!paintEditorPages(editor, printer, painter, pageRect, progress)) {
        // A PDF's staged file goes with the job.
        printer.abort();
        painter.end();
        return false;
    }
    painter.end();
    pdf.commit();
    return true;
}

void previewEditor(TRichEdit &editor, QPrinter &preview, const PageRect &pageRect,
                   const PrintProgress &progress) {
    QPainter painter;
    // A preview that cannot be painted shows no pages; nothing to report.
    if (!painter.begin(&preview))
        return;
    paintEditorPages(editor, preview, painter, pageRect, progress);
    painter.end();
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
