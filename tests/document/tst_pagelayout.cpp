// The page arithmetic of printing: margins to the printed area, millimetres
// to inches, the unit a locale uses and the PDF offered for a document.

#include "document/pagelayout.h"
#include "pagelayouttest.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

// Checks the conversions between print margins, device pixels, inches and twips, and then the
// choice of unit and of PDF path. Each test slot has a data slot that fills a table, and Qt Test
// calls the test once for each row, with the QFETCH names matching the columns. The expected
// numbers are worked out by hand, so they fix the rounding as well as the formula. The only state
// a test changes outside itself is the current folder, which the PDF path test sets and puts back.
class TestPageLayout : public QObject {
    Q_OBJECT

private slots:
    void inchMargins_data() {
        QTest::addColumn<PageMargins>("margins");
        QTest::addColumn<PrinterMetrics>("printer");
        QTest::addColumn<PageRect>("expected");
        const PrinterMetrics p600{600, 600, 100, 100, 4900, 6400};
        // A near margin is its thousandths times dpi over 1000, less the unprintable offset: 1000
        // * 600 / 1000 - 100 = 500. A far one is taken from the printable size, and the offset is
        // added back: 4900 - 600 + 100 = 4400.
        QTest::newRow("one inch at 600 dpi") << all(1000) << p600 << PageRect{500, 500, 4400, 5900};
        QTest::newRow("300 dpi") << all(1000) << PrinterMetrics{300, 300, 50, 60, 2400, 3200}
                                 << PageRect{250, 240, 2150, 2960};
        // Four different margins and two resolutions show a swapped side or axis: left is 500 *
        // 600 / 1000 = 300, but top is 1000 * 300 / 1000 = 300.
        QTest::newRow("600 by 300 dpi")
            << PageMargins{500, 1000, 250, 2000} << PrinterMetrics{600, 300, 0, 0, 5100, 3300}
            << PageRect{300, 300, 4950, 2700};
        QTest::newRow("negative offsets")
            << all(1000) << PrinterMetrics{600, 600, -20, -30, 5000, 6600}
            << PageRect{620, 630, 4380, 5970};
        // One thousandth is 0.6 pixels and gives 0 for either sign; 1999 gives 1199.4 and so 1199.
        // Rounding down would turn -1 into -1 pixel and -1999 into -1200.
        QTest::newRow("truncation toward zero")
            << PageMargins{1, -1, 1999, -1999} << p600
            << PageRect{-100, -100, 4900 - 1199 + 100, 6400 + 1199 + 100};
        // The result is neither clamped nor swapped: left 2900 lies beyond right 2000, which later
        // code can recognise as an empty area.
        QTest::newRow("margins wider than the paper")
            << PageMargins{5000, 0, 5000, 0} << p600 << PageRect{2900, -100, 2000, 6500};
        QTest::newRow("zero margins") << all(0) << p600 << PageRect{-100, -100, 5000, 6500};
        const qint32 big = std::numeric_limits<qint32>::max();
        // The product 2147483647 * 600 needs more than 32 bits, although the quotient 1288490188
        // fits again.
        QTest::newRow("huge margins do not wrap")
            << all(big) << p600 << PageRect{1288490088, 1288490088, -1288485188, -1288483688};
    }
    void inchMargins() {
        QFETCH(PageMargins, margins);
        QFETCH(PrinterMetrics, printer);
        QFETCH(PageRect, expected);
        const PageRect rect = InchMarginsToPageRect(margins, printer);
        QCOMPARE(rect.left, expected.left);
        QCOMPARE(rect.top, expected.top);
        QCOMPARE(rect.right, expected.right);
        QCOMPARE(rect.bottom, expected.bottom);
    }

    void metricToInch_data() {
        QTest::addColumn<qint32>("hundredthsMm");
        QTest::addColumn<qint32>("thousandthsInch");
        QTest::newRow("20 mm") << 2000 << 787;
        QTest::newRow("25 mm") << 2500 << 984;
        QTest::newRow("one inch exactly") << 2540 << 1000;
        QTest::newRow("rounds down") << 1 << 0;
        // 2 / 2.54 is 0.79 and becomes 1, while 1 / 2.54 is 0.39 and becomes 0: this step rounds
        // to nearest, unlike the pixel step.
        QTest::newRow("rounds up") << 2 << 1;
        QTest::newRow("negative") << -2500 << -984;
        QTest::newRow("zero") << 0 << 0;
    }
    void metricToInch() {
        QFETCH(qint32, hundredthsMm);
        QFETCH(qint32, thousandthsInch);
        // The leading :: is needed because the slot of the same name hides the free function.
        QCOMPARE(::metricToInch(hundredthsMm), thousandthsInch);
    }

    void metricMargins_data() {
        QTest::addColumn<PageMargins>("margins");
        QTest::addColumn<PageRect>("expected");
        // 984 thousandths at 600 dpi: 590 pixels.
        QTest::newRow("25 mm") << all(2500)
                               << PageRect{490, 490, 4900 - 590 + 100, 6400 - 590 + 100};
        QTest::newRow("20 mm") << all(2000)
                               << PageRect{372, 372, 4900 - 472 + 100, 6400 - 472 + 100};
        // 30000 becomes 11811 thousandths, then 7086.6 pixels, cut to 7086.
        QTest::newRow("wider than the paper")
            << PageMargins{30000, 0, 30000, 0}
            << PageRect{7086 - 100, -100, 4900 - 7086 + 100, 6500};
    }
    void metricMargins() {
        QFETCH(PageMargins, margins);
        QFETCH(PageRect, expected);
        const PageRect rect = MetricMarginsToPageRect(margins, {600, 600, 100, 100, 4900, 6400});
        QVERIFY2(rect == expected, qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                  .arg(rect.left)
                                                  .arg(rect.top)
                                                  .arg(rect.right)
                                                  .arg(rect.bottom)));
        // The left and right margins of the rows add up to 5000, 4000 and 60000, so 21000 only
        // separates the last row from the others.
        QCOMPARE(rect.isEmpty(), margins.left + margins.right >= 21000);
    }

    void layoutRect_data() {
        QTest::addColumn<PageRect>("pageRect");
        QTest::addColumn<PageRect>("twips");
        // Twips are pixels * 1440 / dpi, here times 2.4, with no offset added: 500 gives 1200.
        QTest::newRow("one inch margins")
            << PageRect{500, 500, 4400, 5900} << PageRect{1200, 1200, 10560, 14160};
        QTest::newRow("empty across: whole area")
            << PageRect{2900, 10, 2000, 500} << PageRect{0, 0, 11760, 15360};
        // Top equal to bottom already counts as empty; the whole area is 4900 * 2.4 by 6400 * 2.4.
        QTest::newRow("empty down: whole area")
            << PageRect{10, 500, 400, 500} << PageRect{0, 0, 11760, 15360};
        QTest::newRow("truncates") << PageRect{1, 1, 601, 599} << PageRect{2, 2, 1442, 1437};
    }
    void layoutRect() {
        QFETCH(PageRect, pageRect);
        QFETCH(PageRect, twips);
        QVERIFY(layoutRectTwips(pageRect, {600, 600, 100, 100, 4900, 6400}) == twips);
    }

    void unitFollowsLocale_data() {
        QTest::addColumn<QLocale::MeasurementSystem>("system");
        QTest::addColumn<MeasureUnit>("unit");
        QTest::newRow("metric") << QLocale::MetricSystem << MeasureUnit::Millimeters;
        QTest::newRow("U.S.") << QLocale::ImperialUSSystem << MeasureUnit::Inches;
        QTest::newRow("U.K.") << QLocale::ImperialUKSystem << MeasureUnit::Millimeters;
    }
    void unitFollowsLocale() {
        QFETCH(QLocale::MeasurementSystem, system);
        QFETCH(MeasureUnit, unit);
        QCOMPARE(effectiveUnit(system), unit);
    }

    void defaultPdfPath_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("path");
        QTest::newRow("untitled") << "Untitled - Vornemo"
                                  << "/home/u/Untitled.pdf";
        QTest::newRow("file") << "/data/a.b/letter.txt"
                              << "/data/a.b/letter.pdf";
        QTest::newRow("no suffix") << "/data/README"
                                   << "/data/README.pdf";
        // Relative names, as a start from the document's folder gives them:
        // "@" stands for the current folder.
        QTest::newRow("relative") << "letter.txt"
                                  << "@/letter.pdf";
        // Only the last suffix is replaced, so the ".v2" stays.
        QTest::newRow("relative in a subfolder") << "drafts/letter.v2.txt"
                                                 << "@/drafts/letter.v2.pdf";
        QTest::newRow("dot folder") << "./README"
                                    << "@/README.pdf";
    }
    void defaultPdfPath() {
        QFETCH(QString, caption);
        QFETCH(QString, path);
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        // Read back rather than taken from the temporary folder, since the system may report the
        // path with its symbolic links resolved.
        const QString here = QDir::currentPath();
        const QString offered = ::defaultPdfPath(caption, QStringLiteral("/home/u"));
        // The current folder belongs to the whole process, so it is restored before the
        // comparison, which returns from the test when it fails.
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(offered, QString(path).replace(QLatin1Char('@'), here));
    }
};

QTEST_GUILESS_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
