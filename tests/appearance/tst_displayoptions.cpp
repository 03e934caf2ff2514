// The display options as numbers: the tab step, without a window.

#include "appearance/displayoptions.h"

#include <QtTest>

#include <limits>

class TestDisplayOptions : public QObject {
    Q_OBJECT

private slots:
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
