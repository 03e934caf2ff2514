// Stored colour numbers: RGB values both ways, and the system colours taken
// from the palette, without a window.

#include "appearance/colorvalue.h"

#include <QPalette>
#include <QtTest>

// Checks the conversion between stored colour numbers and QColor in both directions, and that the
// two system colour numbers are looked up in the palette passed in.
class TestColorValue : public QObject {
    Q_OBJECT

private slots:
    void colourNumbers_data() {
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("black") << 0 << QColor(0, 0, 0);
        QTest::newRow("red") << 255 << QColor(255, 0, 0);
        QTest::newRow("blue") << 0xFF0000 << QColor(0, 0, 255);
        QTest::newRow("white") << 16777215 << QColor(255, 255, 255);
        // The low byte is red: 0x336699 splits into red 0x99, green 0x66 and blue 0x33.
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
        // Two different colours, so that mixing up Base and Text would be noticed.
        pal.setColor(QPalette::Base, QColor(1, 2, 3));
        pal.setColor(QPalette::Text, QColor(4, 5, 6));
        QCOMPARE(colorFromValue(SystemWindowColor, pal), QColor(1, 2, 3));
        QCOMPARE(colorFromValue(SystemWindowTextColor, pal), QColor(4, 5, 6));
    }
};

// QPalette and QColor work as plain values here, so no GUI application is started.
QTEST_GUILESS_MAIN(TestColorValue)
#include "tst_colorvalue.moc"
