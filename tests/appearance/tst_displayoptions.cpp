// The display options as numbers: stored colour values and the tab step,
// without a window.

#include "appearance/colorvalue.h"
#include "appearance/displayoptions.h"

#include <QPalette>
#include <QtTest>

#include <limits>

class TestDisplayOptions : public QObject {
    Q_OBJECT

private slots:
    void colourNumbers_data() {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
        QTest::newRow("red") << 255 << QColor(255, 0, 0);
        QTest::newRow("blue") << 0xFF0000 << QColor(0, 0, 255);
        QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
        QTest::newRow("mixed") << 0x336699 << QColor(0x99, 0x66, 0x33);
    }
    void colourNumbers() {
        QFETCH(qint32, value);
        QFETCH(QColor, color);
        QCOMPARE(colorFromValue(value, QPalette()), color);
        QCOMPARE(valueFromColor(color), value);
    }

    void systemColoursComeFromThePalette() {
        QPalette pal;
        pal.setColor(QPalette::Base, QColor(1, 2, 3));
        pal.setColor(QPalette::Text, QColor(4, 5, 6));
        QCOMPARE(colorFromValue(SystemWindowColor, pal), QColor(1, 2, 3));
        QCOMPARE(colorFromValue(SystemWindowTextColor, pal), QColor(4, 5, 6));
    }

    // Stored numbers beyond any sense.
    void tabStepsAreComputedWithoutOverflow() {
        QCOMPARE(tabStepPoints(240, 357913942), qint64(24) * 357913942);
        QCOMPARE(tabStepPoints(240, std::numeric_limits<int>::max()),
                 qint64(24) * std::numeric_limits<int>::max());
        QCOMPARE(tabStepPixels(tabStepPoints(240, std::numeric_limits<int>::max()), 96, 1280),
                 1280);
        QCOMPARE(tabStepPixels(tabStepPoints(240, -5), 96, 1280), 0);
        QCOMPARE(tabStepPixels(tabStepPoints(240, 2), 96, 1280), 64);
    }
};

QTEST_GUILESS_MAIN(TestDisplayOptions)
#include "tst_displayoptions.moc"
