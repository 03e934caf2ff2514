// Printing: the page-setup dialog's values, and whole print jobs to a PDF
// printer read back with the poppler tools.

#include "appearance/printing.h"
#include "document/pagelayout.h"
#include "filebytes.h"
#include "modalscript.h"
#include "pagelayouttest.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "widgets/pagesetupdialog.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {
// Runs a tool to its end, for at most 60 seconds, and returns its standard output. A failure is
// logged and not raised, so callers get whatever was printed, often an empty string, and their own
// comparisons fail.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfInfo(const QString &pdf, const QString &field) {
    // The tool prints lines such as "Pages:   3". For the field Pages, six characters are cut and
    // the blanks trimmed, which leaves "3". A missing field gives an empty string, which toInt()
    // turns into 0.
    for (const QString &line : run(QStringLiteral("pdfinfo"), {pdf}).split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

// Text of each page, blank lines dropped.
QList<QStringList> pdfPages(const QString &pdf) {
    QList<QStringList> pages;
    // The "-" sends the text to standard output, where pdftotext ends each page with a form feed.
    // The piece after the last one is therefore empty.
    const QStringList chunks =
        run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).split(QLatin1Char('\f'));
    for (const QString &chunk : chunks) {
        QStringList lines;
        for (const QString &line : chunk.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        // Drops the empty piece after the last form feed, and with it any page without text, so
        // the list can be shorter than the PDF's page count.
        if (!lines.isEmpty())
            pages << lines;
    }
    return pages;
}

// First ink of page 1 rendered at the given resolution, as (left, top).
QPoint firstInk(const QString &pdf, int dpi) {
    const QString base = pdf + QStringLiteral(".page");
    // With -gray and -singlefile the tool writes exactly base.pgm, without a page number in the
    // name. The image lands beside the PDF, so a test that lists the folder must do so before
    // calling this.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-f"),
         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
         QStringLiteral("-singlefile"), pdf, base});
    const QImage image(base + QStringLiteral(".pgm"));
    // Starting at the image's size lets any dark pixel lower the values. A page without one
    // returns width and height, which lies outside the expected margins.
    int left = image.width(), top = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                // Left and top are lowered independently, so the result is the corner of the box
                // round all ink and need not be a dark pixel itself.
                left = qMin(left, x);
                top = qMin(top, y);
            }
    return {left, top};
}

// The darkest pixel of page 1, rendered in colour.
QColor darkestInk(const QString &pdf) {
    // The image gets a name other than firstInk's and is in colour, since the caller compares the
    // channels and not just the brightness.
    const QString base = pdf + QStringLiteral(".colour");
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"), QStringLiteral("1"),
         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base});
    const QImage image(base + QStringLiteral(".ppm"));
    // White is the starting value and is returned for a page without ink.
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(darkest.rgb()))
                darkest = image.pixelColor(x, y);
    return darkest;
}

// Sets the application palette for one scope and returns to the default palette afterwards, also
// when a failed check leaves the test early. It must be declared before the window, so that it is
// destroyed after it.
struct PaletteGuard {
    explicit PaletteGuard(const QPalette &p) { QApplication::setPalette(p); }
    ~PaletteGuard() { QApplication::setPalette(QPalette()); }
};

QStringList numberedLines(int count) {
    QStringList lines;
    // The number is padded to four digits, as in "Hline 0007 of the text". The lines differ from
    // one another, so a lost, doubled or misplaced line shows when the printed text is compared.
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Hline %1 of the text").arg(i, 4, 10, QLatin1Char('0'));
    return lines;
}

// Every entry of a folder, hidden ones too: a job leaves no file behind.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t modeOf(const QString &path) {
    struct stat info {};
    // The mask removes the file type and keeps the permission bits. A file that cannot be examined
    // gives 0.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The exact wording with the full path, which lets the tests tell which file a question was about.
QString replaceQuestion(const QString &pdf) {
    return pdf + QStringLiteral(" already exists.\nDo you want to replace it?");
}

// Opens a file through File > Open with the main window's real commands.
void openDocument(WindowFixture &w, ScriptedPrompts &prompts, const QString &path) {
    // The answer has to be queued first, because triggering the action runs the command, which
    // takes its file name from the queue.
    prompts.openAnswers.enqueue(Prompts::FileChoice{path, 0});
    w.main->ui()->FileOpenItem->trigger();
}

// The main window's printer prints to a PDF file, whatever the machine has.
void usePdfPrinter(WindowFixture &w) {
    // This is the window's own printer, the one that Print and the preview use, so the setting
    // lasts for the life of the window.
    PageSetupComponent::of(w.main.get()).printer().setOutputFormat(QPrinter::PdfFormat);
}

// Sets the default locale for one scope and then the C locale, not the one in force before. The
// unit of the margins follows from this locale.
struct LocaleGuard {
    explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};
} // namespace

// Tests printing at three depths: the page setup dialog alone, printEditor and previewEditor
// called directly, and complete commands of the main window. In the last group ScriptedPrompts
// stands in for the dialogs: its queues supply the margins and answers, choosePrinter changes the
// printer as a user would, and its lists record what was offered and asked. The PDF is then read
// back through pdfPages, pdfInfo, firstInk and darkestInk. Answers are queued in the order in
// which the command will ask for them.
class TestPrint : public QObject {
    Q_OBJECT

private slots:
    // The dialog shows the component's numbers in millimetres or inches and
    // hands back exactly what the boxes show.
    void dialogRoundTrip_data() {
        QTest::addColumn<MeasureUnit>("unit");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("typed");
        QTest::addColumn<qint32>("confirmed");
        // Margins are whole numbers in hundredths of a millimetre or thousandths of an inch. 25.4
        // mm becomes 2540 and 0.75 inch becomes 750, while the initial 2000 shows as 20.0 or 2.0.
        QTest::newRow("millimetres") << MeasureUnit::Millimeters << 20.0 << 25.4 << 2540;
        QTest::newRow("inches") << MeasureUnit::Inches << 2.0 << 0.75 << 750;
    }
    void dialogRoundTrip() {
        QFETCH(MeasureUnit, unit);
        QFETCH(double, shown);
        QFETCH(double, typed);
        QFETCH(qint32, confirmed);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        PageSetupDialog dialog(printer, all(InitialMargin), unit);
        auto *left = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("LeftMargin"));
        QVERIFY(left);
        QCOMPARE(left->value(), shown);
        left->setValue(typed);
        dialog.findChild<QLineEdit *>(QStringLiteral("PdfFile"))
            ->setText(QStringLiteral("/tmp/x.pdf"));
        // The paper is looked up by its displayed name, so the test does not depend on the order
        // of the list.
        dialog.findChild<QComboBox *>(QStringLiteral("PaperSize"))
            ->setCurrentIndex(dialog.findChild<QComboBox *>(QStringLiteral("PaperSize"))
                                  ->findText(QPageSize(QPageSize::Letter).name()));
        // One box was changed, so the other three margins must come back exactly as they went in,
        // without a rounding loss from the conversion.
        QCOMPARE(dialog.margins(),
                 (PageMargins{confirmed, InitialMargin, InitialMargin, InitialMargin}));
        // A fresh printer, so that the values checked below can have come from applyTo and not
        // from the printer the dialog was built with.
        QPrinter chosen(QPrinter::HighResolution);
        dialog.applyTo(chosen);
        QCOMPARE(chosen.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(chosen.outputFileName(), QStringLiteral("/tmp/x.pdf"));
        QCOMPARE(chosen.pageLayout().pageSize().id(), QPageSize::Letter);
    }

    // Switching the dialog to a PDF file offers the document's name, unless
    // the printer already has a file.
    void dialogOffersTheDocumentsPdf_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("file"); // the printer's before
        QTest::addColumn<QString>("offered");
        QTest::newRow("a saved document") << "/data/letter.txt" << QString() << "/data/letter.pdf";
        QTest::newRow("the printer's file first") << "/data/letter.txt"
                                                  << "/tmp/x.pdf"
                                                  << "/tmp/x.pdf";
        // A caption without a path has no folder, so the home folder is used, and the part after
        // the document's name is dropped.
        QTest::newRow("untitled") << "Untitled - Vornemo" << QString()
                                  << QDir::home().filePath(QStringLiteral("Untitled.pdf"));
    }
    void dialogOffersTheDocumentsPdf() {
        QFETCH(QString, document);
        QFETCH(QString, file);
        QPrinter printer(QPrinter::HighResolution);
        // An empty file name leaves the printer without an output file, which is the case where
        // the name must be made from the document's.
        printer.setOutputFileName(file);
        printer.setDocName(document);
        PageSetupDialog dialog(printer, all(InitialMargin), MeasureUnit::Millimeters);
        QTEST(dialog.findChild<QLineEdit *>(QStringLiteral("PdfFile"))->text(), "offered");
    }

    // Browse starts in the offered file's folder, its boxes labelled for a
    // screen reader, and the file chosen there becomes the offered one.
    void browseOffersTheChosenFile() {
        QTemporaryDir folder;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(folder.filePath(QStringLiteral("letter.pdf")));
        PageSetupDialog dialog(printer, all(InitialMargin), MeasureUnit::Millimeters);
        const QString chosen = folder.filePath(QStringLiteral("other.pdf"));
        QString lookIn, lookInLabel, typeLabel;
        // Registered before the click below, because the click blocks while the file dialog is
        // open. The script runs inside that dialog's loop and ends it.
        ModalScript<QFileDialog> browse([&](QFileDialog *d) {
            lookIn = d->directory().absolutePath();
            // Finds the label tied to a box by its buddy, the link that assistive tools follow.
            // Without such a label it returns an empty string and the comparison fails.
            const auto buddyOf = [d](const char *box) {
                for (auto *label : d->findChildren<QLabel *>())
                    if (label->buddy() && label->buddy()->objectName() == QLatin1String(box))
                        return label->text();
                return QString();
            };
            lookInLabel = buddyOf("lookInCombo");
            typeLabel = buddyOf("fileTypeCombo");
            // Typed as the user types it: the name field has the focus.
            d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("other.pdf"));
            // QFileDialog declares accept() protected, so it is called through the public QDialog.
            // The call is virtual, so the file dialog's own handling of the typed name still runs.
            static_cast<QDialog *>(d)->accept();
        });
        dialog.findChild<QPushButton *>(QStringLiteral("PdfBrowse"))->click();
        // Without this check a Browse button that opens nothing would leave the strings empty and
        // give a less clear failure.
        QVERIFY(browse.seen());
        QCOMPARE(lookIn, QDir(folder.path()).absolutePath());
        QCOMPARE(lookInLabel, QStringLiteral("Look in:"));
        QCOMPARE(typeLabel, QStringLiteral("Files of type:"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("PdfFile"))->text(), chosen);
    }

    // The offered file is shown whole, not only its end, up to a limit that
    // keeps the dialog on the screen.
    void dialogShowsTheWholeFile_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("whole");
        QTest::newRow("short") << "/data/letter.txt" << true;
        QTest::newRow("long") << "/tmp/vornemo-system-k2x8_q1w/home/letters/letter.txt" << true;
        // 200 wide letters exceed the limit on the dialog's width, so here the field is expected
        // to scroll.
        QTest::newRow("very long") << "/data/" + QString(200, QLatin1Char('w')) + ".txt" << false;
    }
    void dialogShowsTheWholeFile() {
        QFETCH(QString, document);
        QFETCH(bool, whole);
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(document);
        PageSetupDialog dialog(printer, all(InitialMargin), MeasureUnit::Millimeters);
        dialog.show();
        // The geometry used below is settled only when the window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("PdfFile"));
        QCOMPARE(edit->cursorPosition(), edit->text().size());
        // With the cursor at the end, the text's start lies left of the
        // field's edge only when the field scrolled.
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // Cursor position minus text width is where the text begins. For a text 200 pixels wide
        // with the cursor at 203 that is 3, all visible; for 900 pixels with the cursor at 300 it
        // is -600, scrolled.
        const int start = cursor.center().x() - edit->fontMetrics().horizontalAdvance(edit->text());
        QCOMPARE(start >= 0, whole);
        // The limit on the width is checked for the short names as well as for the one that does
        // not fit.
        QVERIFY(dialog.width() < edit->fontMetrics().averageCharWidth() * 100);
    }

    // Whole jobs: every line in order, the page count the layout rectangle
    // allows, the caption as title, the text at the margins.
    void printsToPdf_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<PageMargins>("margins");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("leftInch"); // where the text should start
        QTest::addColumn<double>("topInch");
        const QLocale metric(QLocale::German, QLocale::Germany);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // 2000 means 20 mm, and 20 / 25.4 gives 0.787 inch for both edges.
        QTest::newRow("one line, first offer 20 mm")
            << metric << all(2000) << 1 << "Untitled - Vornemo" << 0.787 << 0.787;
        // The margins are given as left, top, right and bottom, so in thousandths of an inch the
        // text starts at 1.0 and 1.5.
        QTest::newRow("many pages, inches") << us << PageMargins{1000, 1500, 500, 2000} << 300
                                            << "/home/u/letter one.txt" << 1.0 << 1.5;
        QTest::newRow("wide metric margins") << metric << PageMargins{5000, 3000, 4000, 3000} << 120
                                             << "Untitled - Vornemo" << 1.969 << 1.181;
        // Left and right of 5 inches each exceed the 8.5 inches of Letter paper. The margins leave
        // no room, the whole paper is used, and the text starts at 0.
        QTest::newRow("no room: whole paper") << us << PageMargins{5000, 1000, 5000, 1000} << 80
                                              << "Untitled - Vornemo" << 0.0 << 0.0;
    }
    void printsToPdf() {
        QFETCH(QLocale, locale);
        QFETCH(PageMargins, margins);
        QFETCH(int, lineCount);
        QFETCH(QString, caption);
        QFETCH(double, leftInch);
        QFETCH(double, topInch);
        // Must be in force before the window exists and until the command has run, as the offered
        // unit is compared with this locale's measurement system.
        LocaleGuard localeGuard(locale);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        WindowFixture w;
        ScriptedPrompts prompts;
        const QStringList lines = numberedLines(lineCount);
        w.editor()->setText(lines.join(QStringLiteral("\r\n")));
        w.editor()->setSelection(0, 2, 0, 6); // the selection has no effect
        w.main->setWindowTitle(caption);
        prompts.pageSetupAnswers.enqueue(margins);
        // Acts as the user's choices in the page setup. Letter paper is set for each row, so that
        // the expected positions do not depend on the paper a locale or machine prefers.
        prompts.choosePrinter = [&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setPageSize(QPageSize(QPageSize::Letter));
        };
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(prompts.pageSetups, 1);
        // The margins confirmed in this job differ from the offer in most rows, so this shows that
        // the first offer is the initial value.
        QCOMPARE(*prompts.lastMarginsOffered, all(InitialMargin));
        QCOMPARE(*prompts.lastUnitOffered, effectiveUnit(locale.measurementSystem()));

        const QList<QStringList> pages = pdfPages(pdf);
        // Joining the pages and comparing the whole list catches a line that is lost or printed
        // twice at a page break.
        QStringList printed;
        for (const QStringList &page : pages)
            printed += page;
        QCOMPARE(printed, lines);
        // pdfPages leaves out pages without text while pdfinfo counts them, so equal numbers also
        // show that no blank page was printed.
        QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")).toInt(), pages.size());
        QCOMPARE(pdfInfo(pdf, QStringLiteral("Title")), caption);

        // Full pages all hold as many lines as the rectangle's height allows.
        QPrinter &printer = PageSetupComponent::of(w.main.get()).printer();
        const PrinterMetrics metrics = printerMetrics(printer);
        const PageRect rect = PageSetupComponent::of(w.main.get()).pageRect();
        // An empty rectangle is the sign for margins that leave no room, and then the height of
        // the whole page counts.
        const double height = rect.isEmpty() ? metrics.pageHeight : rect.bottom - rect.top;
        // The font is measured for the printer, not for the screen, so that its height is in the
        // same units as the page rectangle.
        const double lineHeight = QFontMetricsF(w.editor()->look().font, &printer).height();
        const int perPage = pages.first().size();
        // With a single page the first page need not be full, so its line count says nothing about
        // how many would fit.
        if (pages.size() > 1) {
            QVERIFY2(qAbs(perPage - height / lineHeight) <= 1.5,
                     qPrintable(QStringLiteral("%1 lines, expected about %2")
                                    .arg(perPage)
                                    .arg(height / lineHeight)));
            // Division rounded up: with 300 lines and 40 to a page, (300 + 39) / 40 gives 8 pages,
            // the last one partly filled.
            QCOMPARE(pages.size(), (lineCount + perPage - 1) / perPage);
        }

        // The text starts at the margins, here on a paper without border.
        const int dpi = 100;
        const QPoint ink = firstInk(pdf, dpi);
        // For a margin of 0.787 inch at 100 dpi this accepts columns 77 to 81, which leaves room
        // for rounding and for the small gap before the first letter.
        QVERIFY2(ink.x() >= qFloor(leftInch * dpi) - 1 && ink.x() <= leftInch * dpi + 3,
                 qPrintable(QStringLiteral("text starts at x=%1").arg(ink.x())));
        // The slack downwards is larger, 8 pixels instead of 3, because a line has blank space
        // above its capital letters.
        QVERIFY2(ink.y() >= qFloor(topInch * dpi) - 1 && ink.y() <= topInch * dpi + 8,
                 qPrintable(QStringLiteral("text starts at y=%1").arg(ink.y())));
    }

    // The margins confirmed last are offered next; Cancel prints nothing and
    // keeps margins and printer.
    void cancelAndRepeat() {
        QTemporaryDir dir;
        WindowFixture w;
        ScriptedPrompts prompts;
        w.editor()->setText(QStringLiteral("some text"));
        const QString first = dir.filePath(QStringLiteral("first.pdf"));
        const QString second = dir.filePath(QStringLiteral("second.pdf"));
        QString target = first;
        // The target is captured by reference, so assigning to it later redirects the next job
        // without a new function.
        prompts.choosePrinter = [&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(target);
        };
        prompts.pageSetupAnswers.enqueue(all(1500));
        w.main->ui()->Drucken->trigger();
        QVERIFY(QFile::exists(first));
        // Removed so that the checks after the cancelled job can tell whether it was written a
        // second time.
        QFile::remove(first);

        target = second;
        // An empty answer stands for Cancel in the page setup.
        prompts.pageSetupAnswers.enqueue(std::nullopt);
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.pageSetups, 2);
        QCOMPARE(*prompts.lastMarginsOffered, all(1500));
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFile::exists(second));
        // The target was already second when the setup was cancelled, yet the printer must still
        // hold the file of the last confirmed job.
        QCOMPARE(PageSetupComponent::of(w.main.get()).printer().outputFileName(), first);

        prompts.pageSetupAnswers.enqueue(all(700));
        w.main->ui()->Drucken->trigger();
        // What is offered is recorded before the new margins take effect, so 1500 is expected here
        // and not 700. It also shows that the cancelled setup did not reset them.
        QCOMPARE(*prompts.lastMarginsOffered, all(1500));
        QVERIFY(QFile::exists(second));
        QCOMPARE(prompts.errors, QStringList());
    }

    // With no text both actions return before the page setup is asked for, so nothing needs to be
    // queued for them.
    void emptyEditorDoesNothing() {
        WindowFixture w;
        ScriptedPrompts prompts;
        w.editor()->setText(QString());
        w.main->ui()->Drucken->trigger();
        w.main->ui()->SaveBtn->trigger();
        QCOMPARE(prompts.pageSetups, 0);
        QCOMPARE(prompts.errors, QStringList());
        // The printer button runs the same command once there is text.
        w.editor()->setText(QStringLiteral("x"));
        // Cancel is enough here, since it is the request for the page setup that shows the command
        // ran.
        prompts.pageSetupAnswers.enqueue(std::nullopt);
        w.main->ui()->SaveBtn->trigger();
        QCOMPARE(prompts.pageSetups, 1);
    }

    void printerThatCannotOpen() {
        QTemporaryDir dir;
        WindowFixture w;
        ScriptedPrompts prompts;
        w.editor()->setText(QStringLiteral("some text"));
        // The folders on this path do not exist, so the PDF cannot be created there. The job must
        // end with one message and leave nothing under that name.
        const QString pdf = dir.filePath(QStringLiteral("missing/folder/out.pdf"));
        prompts.choosePrinter = [&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        };
        prompts.pageSetupAnswers.enqueue(all(1000));
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.errors, QStringList{QStringLiteral("Printer selected is not valid.")});
        QVERIFY(!QFile::exists(pdf));
    }

    // Progress after every page; a cancel between pages leaves no file of
    // its own and an earlier file of that name as it was.
    void progressAndCancel_data() {
        QTest::addColumn<int>("cancelAfter");    // 0: never
        QTest::addColumn<QByteArray>("earlier"); // the file before; empty: none
        const QByteArray earlier("%PDF-1.4 an earlier print\n");
        QTest::newRow("to the end") << 0 << QByteArray();
        QTest::newRow("cancelled after two pages") << 2 << QByteArray();
        QTest::newRow("to the end over an earlier file") << 0 << earlier;
        QTest::newRow("cancelled, the earlier file stays") << 2 << earlier;
        QTest::newRow("cancelled after the first page") << 1 << earlier;
    }
    void progressAndCancel() {
        QFETCH(int, cancelAfter);
        QFETCH(QByteArray, earlier);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
        if (!earlier.isEmpty()) {
            writeFile(pdf, earlier);
            // With the usual umask of 022 a new file would get 0644. The different mode 0640 makes
            // it visible whether the replaced file's mode was carried over.
            QCOMPARE(::chmod(QFile::encodeName(pdf).constData(), 0640), 0);
        }
        WindowFixture w;
        // 400 lines take more than two pages, so cancelling after page two still interrupts an
        // unfinished job.
        w.editor()->setText(numberedLines(400).join(QStringLiteral("\r\n")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The printer's area has to be settled before its metrics are read on the next line, since
        // the rectangle is computed from them.
        usePrintableArea(printer);
        const PageRect rect = InchMarginsToPageRect(all(1000), printerMetrics(printer));
        QList<long> positions;
        long total = 0;
        // The PDF being written, which nobody but us may read until it is
        // complete, whatever the mode of the file it replaces.
        QList<int> stagedModes;
        // Called directly, without the window's command, to get at the progress function. It runs
        // after each page with the pages done so far, the position reached and the text's length,
        // and returning false ends the job.
        const bool done = printEditor(*w.editor(), printer, rect, QStringLiteral("t"),
                                      [&](int pages, long position, long length) {
                                          positions << position;
                                          total = length;
                                          // While the job runs, the output lies in the same folder
                                          // under a hidden name beginning with .p.pdf. and is
                                          // renamed or removed at the end.
                                          for (const QString &name : entries(dir.path()))
                                              if (name.startsWith(QStringLiteral(".p.pdf.")))
                                                  stagedModes << int(modeOf(dir.filePath(name)));
                                          // Pages count from 1, so a cancelAfter of 0 matches none
                                          // of them and the job runs to its end.
                                          return pages != cancelAfter;
                                      });
        QCOMPARE(done, cancelAfter == 0);
        // One entry for each progress call, each 0600: exactly one such file was there every time,
        // with access for the owner alone.
        QCOMPARE(stagedModes, QList<int>(positions.size(), 0600));
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        // The job writes under a temporary name, but the printer must afterwards hold the name the
        // caller gave it.
        QCOMPARE(printer.outputFileName(), pdf);
        if (cancelAfter) {
            QCOMPARE(positions.size(), cancelAfter);
            // Shows that the cancel came with text still to print, so the job was really cut
            // short.
            QVERIFY(positions.last() < total);
            if (earlier.isEmpty())
                QVERIFY(!QFile::exists(pdf));
            else
                QCOMPARE(readFile(pdf), earlier);
        } else {
            QCOMPARE(positions.last(), total);
            QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")).toInt(), positions.size());
            QVERIFY(positions.size() > 2);
        }
        if (QFile::exists(pdf)) { // a replaced file keeps its mode, a new one has the usual
            // The umask can be read only by setting it, so it is set to 0 and put back at once. A
            // umask of 022 gives 0666 & ~022, which is 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            QCOMPARE(modeOf(pdf), earlier.isEmpty() ? 0666 & ~mask : 0640);
        }
        // The listing includes hidden files, so a leftover temporary file would show. A cancelled
        // job without an earlier file must leave the folder empty.
        QCOMPARE(entries(dir.path()),
                 QFile::exists(pdf) ? QStringList{QStringLiteral("p.pdf")} : QStringList());
    }

    // Each document is offered a PDF of its own name; printing another
    // document never takes the last one's file, and a taken name is only
    // used after a question.
    void twoDocumentsInTurn() {
        QTemporaryDir dir;
        const QString letter1 = dir.filePath(QStringLiteral("letter1.txt"));
        const QString letter2 = dir.filePath(QStringLiteral("letter2.txt"));
        const QString pdf1 = dir.filePath(QStringLiteral("letter1.pdf"));
        const QString pdf2 = dir.filePath(QStringLiteral("letter2.pdf"));
        writeFile(letter1, "Letter one\r\n");
        writeFile(letter2, "Letter two\r\n");
        WindowFixture w;
        ScriptedPrompts prompts;
        usePdfPrinter(w);

        openDocument(w, prompts, letter1);
        prompts.pageSetupAnswers.enqueue(all(1000));
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.pdfFilesOffered, QStringList{pdf1});
        QCOMPARE(pdfPages(pdf1), QList<QStringList>{{QStringLiteral("Letter one")}});
        // The bytes are kept because a second print of the same text could look the same as text.
        // Comparing bytes shows that the file was not written again.
        const QByteArray first = readFile(pdf1);

        openDocument(w, prompts, letter2);
        prompts.pageSetupAnswers.enqueue(all(1000));
        w.main->ui()->Drucken->trigger();
        // After the first job the printer holds letter1.pdf. The offer of letter2.pdf shows that
        // this name is not carried over to another document. The list grows over the whole test,
        // so each check names the earlier offers too.
        QCOMPARE(prompts.pdfFilesOffered, (QStringList{pdf1, pdf2}));
        QCOMPARE(prompts.questions, QStringList());
        QCOMPARE(readFile(pdf1), first);
        QCOMPARE(pdfPages(pdf2), QList<QStringList>{{QStringLiteral("Letter two")}});
        const QByteArray second = readFile(pdf2);

        // Letter two again: its file exists now. No shows the dialog again,
        // where Cancel prints nothing.
        prompts.pageSetupAnswers.enqueue(all(1000));
        // This second answer serves the page setup that comes back after No. Without Cancel there,
        // the command would have no way to end.
        prompts.pageSetupAnswers.enqueue(std::nullopt);
        prompts.answers.enqueue(Prompts::Answer::No);
        w.main->ui()->Drucken->trigger();
        // The third job adds two entries, one for each time its page setup was shown.
        QCOMPARE(prompts.pdfFilesOffered, (QStringList{pdf1, pdf2, pdf2, pdf2}));
        QCOMPARE(prompts.questions, QStringList{replaceQuestion(pdf2)});
        QCOMPARE(readFile(pdf2), second);

        // The user picks the other letter's file for this one: asked too.
        prompts.pageSetupAnswers.enqueue(all(1000));
        prompts.pageSetupAnswers.enqueue(std::nullopt);
        // Dismissing the question counts as No: the page setup returns and the file stays.
        prompts.answers.enqueue(Prompts::Answer::Dismissed);
        prompts.choosePrinter = [&](QPrinter &p) { p.setOutputFileName(pdf1); };
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.questions, (QStringList{replaceQuestion(pdf2), replaceQuestion(pdf1)}));
        QCOMPARE(readFile(pdf1), first);

        // Yes replaces it.
        prompts.choosePrinter = nullptr;
        // choosePrinter is cleared first, so that the file printed to is again the one offered for
        // the document.
        openDocument(w, prompts, letter1);
        w.editor()->setText(QStringLiteral("Letter one, second draft"));
        prompts.pageSetupAnswers.enqueue(all(1000));
        prompts.answers.enqueue(Prompts::Answer::Yes);
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.pdfFilesOffered.last(), pdf1);
        // Three questions in the whole test: No, dismissed and Yes. The count shows that Yes did
        // not lead to a second question for the same job.
        QCOMPARE(prompts.questions.size(), 3);
        QCOMPARE(prompts.questions.last(), replaceQuestion(pdf1));
        QCOMPARE(pdfPages(pdf1), QList<QStringList>{{QStringLiteral("Letter one, second draft")}});
        QCOMPARE(readFile(pdf2), second);
        QCOMPARE(prompts.errors, QStringList());
        // The two letters and their PDFs must be the whole content of the folder, so the refused
        // and the replacing jobs left no temporary files.
        QCOMPARE(entries(dir.path()),
                 (QStringList{"letter1.pdf", "letter1.txt", "letter2.pdf", "letter2.txt"}));
    }

    // A PDF that happens to have the document's name is not replaced by the
    // first Print without a question.
    void existingPdfBesideTheDocument_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes replaces it") << int(Prompts::Answer::Yes) << true;
        QTest::newRow("No keeps it") << int(Prompts::Answer::No) << false;
        QTest::newRow("Escape keeps it") << int(Prompts::Answer::Dismissed) << false;
    }
    // Covers the three ways out of the question. The file's bytes are compared when it is kept and
    // its printed text when it is replaced.
    void existingPdfBesideTheDocument() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString victim = dir.filePath(QStringLiteral("victim.pdf"));
        const QByteArray precious("%PDF-1.4 not made from victim.txt\n");
        writeFile(victim, precious);
        writeFile(dir.filePath(QStringLiteral("victim.txt")), "the victim's text\r\n");
        WindowFixture w;
        ScriptedPrompts prompts;
        usePdfPrinter(w);
        openDocument(w, prompts, dir.filePath(QStringLiteral("victim.txt")));
        prompts.pageSetupAnswers.enqueue(all(1000));
        // Used in the No and Escape rows. With Yes the job goes ahead and this answer stays in the
        // queue.
        prompts.pageSetupAnswers.enqueue(std::nullopt); // the dialog again after No
        prompts.answers.enqueue(Prompts::Answer(answer));
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.questions, QStringList{replaceQuestion(victim)});
        // One page setup when the answer is Yes. Otherwise it is shown a second time, where the
        // queued Cancel ends the command.
        QCOMPARE(prompts.pageSetups, replaced ? 1 : 2);
        QCOMPARE(prompts.pdfFilesOffered.first(), victim);
        if (replaced)
            QCOMPARE(pdfPages(victim), QList<QStringList>{{QStringLiteral("the victim's text")}});
        else
            QCOMPARE(readFile(victim), precious);
        QCOMPARE(entries(dir.path()), (QStringList{"victim.pdf", "victim.txt"}));
        QCOMPARE(prompts.errors, QStringList());
    }

    // A job that cannot take the name asked for is reported, and leaves
    // what stands under that name and no file of its own.
    void folderInThePdfsPlace() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
        // A folder with a file in it cannot be replaced by renaming a file onto it, so the job
        // fails at its last step, after the pages were made.
        QVERIFY(QDir().mkdir(pdf));
        writeFile(dir.filePath(QStringLiteral("doc.pdf/inside.txt")), "kept\n");
        writeFile(dir.filePath(QStringLiteral("doc.txt")), "text\r\n");
        WindowFixture w;
        ScriptedPrompts prompts;
        usePdfPrinter(w);
        openDocument(w, prompts, dir.filePath(QStringLiteral("doc.txt")));
        prompts.pageSetupAnswers.enqueue(all(1000));
        // The folder counts as an existing name, so the question comes first, and Yes must not
        // lead to the folder's content being removed.
        prompts.answers.enqueue(Prompts::Answer::Yes);
        w.main->ui()->Drucken->trigger();
        QCOMPARE(prompts.questions, QStringList{replaceQuestion(pdf)});
        QCOMPARE(prompts.errors,
                 QStringList{QStringLiteral("Could not write the PDF file %1.").arg(pdf)});
        QCOMPARE(readFile(dir.filePath(QStringLiteral("doc.pdf/inside.txt"))),
                 QByteArray("kept\n"));
        QCOMPARE(entries(dir.path()), (QStringList{"doc.pdf", "doc.txt"}));
        // Also after a failure the printer holds the name the user chose and not the temporary
        // one.
        QCOMPARE(PageSetupComponent::of(w.main.get()).printer().outputFileName(), pdf);
    }
    // The preview counts the pages that Print then prints: before any page
    // setup with the margins the dialog offers first, afterwards with the
    // margins confirmed last; it never asks for them and writes no file.
    void previewShowsThePagesPrintPrints_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<QList<PageMargins>>("confirmed"); // in turn, after the first offer
        const QLocale metric(QLocale::German, QLocale::Germany);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // The first confirmed margins equal the first offer in each row. That is what makes the
        // preview shown before any page setup comparable with the first job.
        QTest::newRow("one line") << metric << 1 << QList<PageMargins>{all(InitialMargin)};
        QTest::newRow("metric, margins widened")
            << metric << 150 << QList<PageMargins>{all(InitialMargin), all(6000)};
        QTest::newRow("inches, uneven margins")
            << us << 230 << QList<PageMargins>{all(InitialMargin), {1000, 4500, 500, 5000}};
        QTest::newRow("no room: whole paper")
            << us << 200 << QList<PageMargins>{all(InitialMargin), {5000, 1000, 5000, 1000}};
    }
    // Alternates preview and print: one preview before the first job and one after each job.
    // ScriptedPrompts records the page count of each preview, and pdfinfo supplies that of each
    // job.
    void previewShowsThePagesPrintPrints() {
        QFETCH(QLocale, locale);
        QFETCH(int, lineCount);
        QFETCH(QList<PageMargins>, confirmed);
        LocaleGuard localeGuard(locale);
        QTemporaryDir dir;
        WindowFixture w;
        ScriptedPrompts prompts;
        usePdfPrinter(w);
        w.editor()->setText(numberedLines(lineCount).join(QStringLiteral("\r\n")));
        QString target;
        prompts.choosePrinter = [&](QPrinter &p) { p.setOutputFileName(target); };

        w.main->ui()->PrintPreview->trigger();
        QList<int> printed;
        for (qsizetype i = 0; i < confirmed.size(); ++i) {
            // Each job gets its own file, so no replace question comes up, for which no answer is
            // queued.
            target = dir.filePath(QStringLiteral("job%1.pdf").arg(i));
            prompts.pageSetupAnswers.enqueue(confirmed[i]);
            w.main->ui()->Drucken->trigger();
            printed << pdfInfo(target, QStringLiteral("Pages")).toInt();
            // Taken after the job and before the preview, so the comparison shows what the preview
            // alone added to the folder.
            const QStringList jobs = entries(dir.path());
            w.main->ui()->PrintPreview->trigger();
            QCOMPARE(entries(dir.path()), jobs);
        }
        QCOMPARE(prompts.errors, QStringList());
        QCOMPARE(prompts.pageSetups, confirmed.size());
        // The offer is made before the job's own margins are confirmed, so the last offer shows
        // the margins of the job before, or the initial ones if there was one job.
        QCOMPARE(*prompts.lastMarginsOffered,
                 confirmed.size() > 1 ? confirmed[confirmed.size() - 2] : all(InitialMargin));
        // The first preview against the job with the first offer, each
        // later one against the job just printed.
        QCOMPARE(prompts.previewPages, QList<int>{printed.first()} + printed);
        QVERIFY(printed.first() >= (lineCount > 100 ? 2 : 1));
        // A left margin of 5000 marks the row without room, where the whole paper is used and the
        // page count falls instead of rising.
        if (confirmed.size() > 1 && confirmed.last().left < 5000)
            QVERIFY2(printed.last() > printed.first(), "wider margins take more pages");
    }

    // Paper is white whatever the screen's palette: text that follows a dark
    // desktop's palette (near white) is printed black, by Print and by the
    // preview alike; a colour the user chose is printed in that colour.
    void inkOnWhitePaper_data() {
        QTest::addColumn<bool>("darkDesktop");
        QTest::addColumn<QColor>("chosen"); // invalid: the palette's text colour
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QColor>("ink");
        // Three rows for each of the two routes, since printing and preview must choose the same
        // ink.
        for (const bool preview : {false, true}) {
            const char *route = preview ? "preview" : "print";
            QTest::addRow("%s, dark desktop", route)
                << true << QColor() << preview << QColor(Qt::black);
            QTest::addRow("%s, light desktop", route)
                << false << QColor() << preview << QColor(Qt::black);
            QTest::addRow("%s, dark desktop, blue chosen", route)
                << true << QColor(0, 0, 200) << preview << QColor(0, 0, 200);
        }
    }
    void inkOnWhitePaper() {
        QFETCH(bool, darkDesktop);
        QFETCH(QColor, chosen);
        QFETCH(bool, preview);
        QFETCH(QColor, ink);
        QPalette palette;
        if (darkDesktop) {
            // A near-white text colour on a dark base. If it were printed unchanged, the darkest
            // pixel would be almost white and the comparison would fail.
            palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xec));
            palette.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
        }
        // Set before the window is built, so that the editor starts with this palette, and
        // restored after the window is gone.
        PaletteGuard paletteGuard(palette);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("ink.pdf"));
        WindowFixture w;
        ScriptedPrompts prompts;
        TRichEdit::Look look = w.editor()->look();
        // An invalid colour means that the text follows the palette, which is the case that has to
        // turn black on paper.
        look.text = chosen;
        look.paper = darkDesktop ? QColor() : QColor(Qt::white);
        w.editor()->applyLook(look);
        w.editor()->setText(QStringLiteral("MMMM WWWW ####\r\nHHHH"));
        PageSetupComponent &setup = PageSetupComponent::of(w.main.get());
        QPrinter &printer = setup.printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const PageRect rect = setup.pageRect();
        // The preview is drawn on the same PDF printer, so both routes leave a file from which
        // darkestInk can read the colour.
        if (preview)
            previewEditor(*w.editor(), printer, rect);
        else
            QVERIFY(printEditor(*w.editor(), printer, rect, QStringLiteral("ink"), {}));
        const QColor darkest = darkestInk(pdf);
        // Each channel may differ by less than 40, because thin strokes at 60 dpi mix with the
        // white around them. For the chosen blue of 200 that allows 161 to 239.
        QVERIFY2(qAbs(darkest.red() - ink.red()) < 40 && qAbs(darkest.green() - ink.green()) < 40 &&
                     qAbs(darkest.blue() - ink.blue()) < 40,
                 qPrintable(darkest.name()));
    }

    // An empty text has no preview; the preview's Print button prints as
    // File > Print does, through the page setup.
    void previewPrintsThroughPrint() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        WindowFixture w;
        ScriptedPrompts prompts;
        usePdfPrinter(w);
        prompts.choosePrinter = [&](QPrinter &p) { p.setOutputFileName(pdf); };
        w.editor()->setText(QString());
        // Nothing is queued for this call: an empty text must return before a preview is recorded.
        w.main->ui()->PrintPreview->trigger();
        QCOMPARE(prompts.previewPages, QList<int>());

        w.editor()->setText(QStringLiteral("some text"));
        // The queued value tells whether the user pressed Print in the preview. False closes it,
        // and no page setup may follow.
        prompts.previewAnswers.enqueue(false);
        w.main->ui()->PrintPreview->trigger();
        QCOMPARE(prompts.previewPages, QList<int>{1});
        QCOMPARE(prompts.pageSetups, 0);

        // Print, then Cancel in the page setup: nothing printed.
        prompts.previewAnswers.enqueue(true);
        // Print in the preview leads to the same page setup as the menu command, so Cancel there
        // must leave the folder empty.
        prompts.pageSetupAnswers.enqueue(std::nullopt);
        w.main->ui()->PrintPreview->trigger();
        QCOMPARE(prompts.pageSetups, 1);
        QCOMPARE(entries(dir.path()), QStringList());

        prompts.previewAnswers.enqueue(true);
        prompts.pageSetupAnswers.enqueue(all(1000));
        w.main->ui()->PrintPreview->trigger();
        QCOMPARE(prompts.pageSetups, 2);
        QCOMPARE(pdfPages(pdf), QList<QStringList>{{QStringLiteral("some text")}});
        QCOMPARE(prompts.errors, QStringList());
    }

    // The real preview window: it shows the pages, offers no page setup or
    // orientation of its own (they would change the printer behind the
    // program's page setup), and its Print button leads to the program's
    // page setup, not to a print dialog of its own.
    void previewWindow() {
        // No ScriptedPrompts here, so the real preview and page setup windows open, and the two
        // ModalScript objects operate them.
        WindowFixture w;
        usePdfPrinter(w);
        w.editor()->setText(numberedLines(150).join(QStringLiteral("\r\n")));
        w.main->setWindowTitle(QStringLiteral("letter.txt"));
        QPrinter &printer = PageSetupComponent::of(w.main.get()).printer();
        // A copy of the layout, to be compared with the printer's once the windows are closed.
        const QPageLayout layout = printer.pageLayout();
        int shownPages = 0;
        QStringList offered;
        // Both scripts must exist before the action is triggered, since that call blocks until the
        // windows are closed. A failed check inside the script leaves the script alone, so the
        // values it collects are checked again outside.
        ModalScript<QPrintPreviewDialog> preview([&](QPrintPreviewDialog *d) {
            auto *pages = d->findChild<QPrintPreviewWidget *>();
            QVERIFY(pages);
            // The pages are not there as soon as the window opens, so the script waits for the
            // first ones before it counts.
            QVERIFY(QTest::qWaitFor([&] { return pages->pageCount() > 0; }));
            shownPages = pages->pageCount();
            QAction *print = nullptr;
            for (QAction *action : d->findChildren<QAction *>()) {
                // Hidden actions are left out: the preview window may still own its page setup and
                // orientation actions as long as the user cannot see them.
                if (action->isVisible() && !action->text().isEmpty())
                    offered << action->text();
                if (action->text() == QLatin1String("Print"))
                    print = action;
            }
            QVERIFY(print);
            // This opens the page setup from within the first script. The second script then
            // rejects that dialog, which lets this call return.
            print->trigger();
        });
        ModalScript<PageSetupDialog> setup([](PageSetupDialog *d) { d->reject(); });
        w.main->ui()->PrintPreview->trigger();
        QVERIFY(preview.seen());
        QVERIFY(setup.seen());
        QVERIFY(shownPages >= 2);
        QVERIFY2(!offered.contains(QStringLiteral("Page setup")) &&
                     !offered.contains(QStringLiteral("Portrait")) &&
                     !offered.contains(QStringLiteral("Landscape")),
                 qPrintable(offered.join(QStringLiteral(", "))));
        // A button known to be there shows that the texts were collected, so that the missing ones
        // above are not missing merely because the list is empty.
        QVERIFY(offered.contains(QStringLiteral("Next page")));
        QVERIFY(printer.pageLayout().isEquivalentTo(layout));
        QCOMPARE(printer.pageLayout().orientation(), layout.orientation());
    }
};

// The windows, dialogs and printers here need the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestPrint)
#include "tst_print.moc"
