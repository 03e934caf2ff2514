// Every label and caption of every window is shown whole: its text, in the
// fonts the project installs, fits the room the form gives it. Run at the
// scale factors 1 and 2 (the second run sets QT_SCALE_FACTOR).

#include "app/mainform.h"
#include "app/windows.h"
#include "tools/format/formatdialog.h"
#include "tools/spell/spelldialog.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QtTest>

namespace {
// Measures in the widget's own font. Qt::TextShowMnemonic keeps the ampersand of an access key out
// of the width: "&Open" is measured as "Open".
QSize textSize(const QWidget *w, const QString &text) {
    return QFontMetrics(w->font()).size(Qt::TextShowMnemonic, text);
}

// What of a widget's text does not fit, or an empty string.
QString clipping(QWidget *w) {
    const QString where = QStringLiteral("%1 \"%2\" %3x%4")
                              .arg(w->objectName())
                              .arg(w->property("text").toString())
                              .arg(w->width())
                              .arg(w->height());
    // Gives an empty string when the need fits, and an exact fit counts as fitting. Either side
    // can fail alone: a need of 80x20 in a widget of 75x24 is reported.
    auto tooSmall = [&](const QSize &need) {
        if (need.width() <= w->width() && need.height() <= w->height())
            return QString();
        return where + QStringLiteral(" needs %1x%2").arg(need.width()).arg(need.height());
    };
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty())
            return {};
        // A wrapped label can break its lines to suit the width it has, so the test is whether the
        // lines that result fit its height.
        if (label->wordWrap()) {
            const int need = label->heightForWidth(label->width());
            return need <= label->height() ? QString()
                                           : where + QStringLiteral(" needs height %1").arg(need);
        }
        // The hint of a QLabel covers its margins, frame and indent as well as the text.
        return tooSmall(label->sizeHint());
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        if (static_cast<QAbstractButton *>(w)->text().isEmpty())
            return {};
        // The hint's height has room for a focus frame around the text;
        // the box and the text themselves must fit.
        const QStyle::PixelMetric box = qobject_cast<QCheckBox *>(w)
                                            ? QStyle::PM_IndicatorHeight
                                            : QStyle::PM_ExclusiveIndicatorHeight;
        // The width comes from the hint, which counts the box, the gap and the text. The height is
        // the taller of box and text line: a box of 16 beside a line of 19 needs 19.
        return tooSmall(QSize(w->sizeHint().width(), qMax(w->style()->pixelMetric(box, nullptr, w),
                                                          w->fontMetrics().height())));
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->text().isEmpty())
            return {};
        // The style widens buttons to a least size of its own; what counts
        // is the text inside the frame and its margins.
        QStyleOptionButton option;
        // initFrom() fills in only what all widgets share, such as state, rectangle and font
        // metrics. The text and features belong to buttons and are set by hand, since a style may
        // consult the option when asked for a metric.
        option.initFrom(button);
        option.text = button->text();
        option.features = button->isDefault() || button->autoDefault()
                              ? QStyleOptionButton::AutoDefaultButton
                              : QStyleOptionButton::None;
        const QSize text = textSize(button, button->text());
        // Each side takes half the button margin, rounded down, plus the frame: a margin of 7 and
        // a frame of 1 give 2 * (3 + 1) = 8. Only the width gets this allowance.
        const int margins =
            2 * (button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button) / 2 +
                 button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button));
        return tooSmall(QSize(text.width() + margins, text.height()));
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (group->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel;
        option.textAlignment = group->alignment();
        // The style decides where the title starts, so its left edge counts towards the need: a
        // title 90 wide that starts at 8 needs 98.
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        const int need = label.left() + textSize(group, group->title()).width();
        return need <= group->width() ? QString()
                                      : where + QStringLiteral(" needs width %1").arg(need);
    }
    // Other kinds of widget are not measured and count as fitting.
    return {};
}

// The search goes through all levels of children. isVisibleTo() passes over those hidden within
// the window, whose geometry may never have been laid out.
QStringList clippedIn(QWidget *window) {
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (const QString problem = clipping(w); !problem.isEmpty())
            found << window->objectName() + QStringLiteral(": ") + problem;
    }
    return found;
}
} // namespace

class TestCaptions : public QObject {
    Q_OBJECT

private slots:
    void everyCaptionIsWhole_data() {
        QTest::addColumn<QString>("window");
        // Each name must match a branch in everyCaptionIsWhole(); one that matches none falls
        // through to the spelling dialog.
        for (const char *name :
             {"main", "About", "Find", "Find and Replace", "Information", "Format", "Spelling"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyCaptionIsWhole() {
        QFETCH(QString, window);
        WindowFixture w;
        // Owns only the dialogs made here, not the shared windows. Declared after the fixture, it
        // is destroyed first, so a dialog is gone before its parent window is.
        std::unique_ptr<QDialog> own;
        QWidget *shown = nullptr;
        if (window == "main")
            shown = w.main.get();
        else if (window == "About")
            shown = AboutBox;
        else if (window == "Find")
            shown = SearchDialog;
        else if (window == "Find and Replace")
            shown = FindReplace;
        else if (window == "Information")
            shown = InfoForm;
        else if (window == "Format")
            shown = (own = std::make_unique<TFormatDialog>(w.main.get())).get();
        else
            shown = (own = std::make_unique<TSpellDialog>(w.main.get())).get();
        shown->show();
        // Sizes are read only once the window is on screen, when its layouts have given the
        // children their geometry.
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QStringList clipped = clippedIn(shown);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("\n"))));
        shown->hide();
    }
};

// Qt reads QT_SCALE_FACTOR as the application object starts, so each scale needs its own process.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
