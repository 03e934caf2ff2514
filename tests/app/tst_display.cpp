// Display options: what ApplySettings shows for stored values, and the
// Format menu commands that change them.

#include "appearance/colorvalue.h"
#include "appearance/displayoptions.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "widgets/glyphink.h"
#include "widgets/menustyle.h"
#include "widgets/toolbar.h"
#include "windowfixture.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionMenuItem>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <source_location>

namespace {
long sci(TRichEdit *e, unsigned int msg, unsigned long w = 0, long l = 0) {
    return e->SendScintilla(msg, w, l);
}

QColor styleColor(TRichEdit *e, unsigned int msg) {
    const long bgr = sci(e, msg, QsciScintillaBase::STYLE_DEFAULT);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

QByteArray key(const char *section, const QByteArray &values) {
    return QByteArray("[HKEY_CURRENT_USER\\vornemo\\") + section + "]\r\n" + values + "\r\n";
}

// The left edges of the X drawn for "X\tX\tX\tX\tX" on the Editor's first
// line, one tab stop apart.
constexpr int Tabs = 4;
QList<int> drawnXs(TRichEdit *e) {
    e->setText(QStringLiteral("X") + QStringLiteral("\tX").repeated(Tabs));
    const QImage image = e->viewport()->grab().toImage();
    const QColor paper = styleColor(e, QsciScintillaBase::SCI_STYLEGETBACK);
    const int lineHeight = int(sci(e, QsciScintillaBase::SCI_TEXTHEIGHT, 0)) * image.height() /
                           e->viewport()->height();
    auto inked = [&](int x) {
        for (int y = 0; y < lineHeight; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - paper.red()) + qAbs(c.green() - paper.green()) +
                    qAbs(c.blue() - paper.blue()) >
                128)
                return true;
        }
        return false;
    };
    QList<int> starts;
    for (int x = 0; x < image.width(); ++x)
        if (inked(x) && (x == 0 || !inked(x - 1)))
            starts << x;
    return starts.mid(qMax(0, starts.size() - (Tabs + 1)));
}

// The drawn tab step in pixels, averaged over the line; 0 when the stops are
// not evenly spaced.
double drawnTabStep(TRichEdit *e) {
    const QList<int> xs = drawnXs(e);
    if (xs.size() != Tabs + 1)
        return 0;
    const double step = double(xs.last() - xs.first()) / Tabs;
    for (int i = 1; i < xs.size(); ++i)
        if (qAbs(xs[i] - xs[i - 1] - step) > 1)
            return 0;
    return step;
}

// The tab step in pixels as the program's rule gives it: one place is a tenth
// of the width of 20 blanks in the main window's font (MS Sans Serif, 11
// pixels high), in whole pixels rounded down, taken as points.
double ruleTabStep(const QWidget *main, int places) {
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPixelSize(11);
    const int twentyBlanks =
        QFontMetrics(windowFont).horizontalAdvance(QString(20, QLatin1Char(' ')));
    return (twentyBlanks / 10) * places * main->logicalDpiY() / 72.0;
}

// The Editor can put its stops only at whole blanks of the text's font: the
// drawn step is the one nearest to the rule's.
double checkDrawnTabStep(const WindowFixture &w, int places,
                         std::source_location where = std::source_location::current()) {
    const double step = drawnTabStep(w.editor());
    const double blank = QFontMetricsF(w.editor()->look().font).horizontalAdvance(QLatin1Char(' '));
    const double rule = ruleTabStep(w.main.get(), places);
    if (qAbs(step - rule) > blank / 2 + 1)
        QTest::qFail(qPrintable(QStringLiteral("%1 places: drawn %2 px, rule %3 px, blank %4 px")
                                    .arg(places)
                                    .arg(step)
                                    .arg(rule)
                                    .arg(blank)),
                     where.file_name(), int(where.line()));
    return step;
}

// Colours of a dark desktop theme (Adwaita's dark variant).
QPalette darkPalette() {
    QPalette pal = QApplication::palette();
    const std::pair<QPalette::ColorRole, QRgb> colours[] = {
        {QPalette::Window, 0x353535},    {QPalette::WindowText, 0xeeeeec},
        {QPalette::Base, 0x2d2d2d},      {QPalette::Text, 0xeeeeec},
        {QPalette::Button, 0x353535},    {QPalette::ButtonText, 0xeeeeec},
        {QPalette::Highlight, 0x3584e4}, {QPalette::HighlightedText, 0xffffff},
        {QPalette::Light, 0x505050},     {QPalette::Midlight, 0x454545},
        {QPalette::Mid, 0x282828},       {QPalette::Dark, 0x1b1b1b},
        {QPalette::Shadow, 0x000000},
    };
    for (auto [role, rgb] : colours)
        pal.setColor(role, QColor(rgb));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x91, 0x91, 0x90));
    return pal;
}

// Contrast ratio of two colours as the web's accessibility rules count it:
// 3 is the least for marks, 4.5 for text.
double contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        const auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

QImage menuItem(const QPalette &pal, const QIcon &icon, bool checked, bool selected) {
    FlatMenuStyle style;
    QStyleOptionMenuItem option;
    option.palette = pal;
    option.rect = QRect(0, 0, 200, 22);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.checkType = QStyleOptionMenuItem::NonExclusive;
    option.checked = checked;
    option.icon = icon;
    option.text = QStringLiteral("Word Wrap");
    option.font = QApplication::font();
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    style.drawControl(QStyle::CE_MenuItem, &option, &painter, nullptr);
    return image;
}
} // namespace

class TestDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(images); }

    void nothingStoredGivesTheDefaults() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        QCOMPARE(e->look().font.family(), QStringLiteral("Fixedsys"));
        QCOMPARE(e->look().font.pointSize(), 10);
        QVERIFY(QFontInfo(e->look().font).fixedPitch());
        QVERIFY(!e->look().font.bold() && !e->look().font.italic());
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETFORE),
                 QApplication::palette().color(QPalette::Text));
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETBACK),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(e->wrapMode(), QsciScintilla::WrapNone);
        checkDrawnTabStep(w, 2);
        QVERIFY(!w.main->ui()->ToolBar->isVisible());
        QVERIFY(!w.main->FBackup);
        QVERIFY(!w.main->ui()->Backup->isChecked() && !w.main->ui()->Umbruch->isChecked());
        QCOMPARE(w.main->FExtensions, QStringLiteral("*.txt;*.c;*.cpp;*.h;*.pas;*.bat"));
    }

    // A dark desktop: without a stored text colour the text takes the
    // desktop's colour for text on the window colour, also after the desktop
    // changes its palette; a stored colour, black included, stays.
    void textColourFollowsTheDesktopUnlessStored_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QColor>("expected"); // invalid: the palette's
        QTest::newRow("nothing stored") << QByteArray() << QColor();
        QTest::newRow("other font values stored") << key("Font", "\"Size\"=\"12\"") << QColor();
        QTest::newRow("window text stored") << key("Font", "\"Color\"=\"-2147483640\"") << QColor();
        QTest::newRow("black stored") << key("Font", "\"Color\"=\"0\"") << QColor(0, 0, 0);
        QTest::newRow("red stored") << key("Font", "\"Color\"=\"255\"") << QColor(255, 0, 0);
    }
    void textColourFollowsTheDesktopUnlessStored() {
        QFETCH(QByteArray, stored);
        QFETCH(QColor, expected);
        const QPalette light = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
        const QPalette dark = darkPalette();
        QApplication::setPalette(dark);
        WindowFixture w(stored.isEmpty() ? QByteArray() : regFile(stored));
        TRichEdit *e = w.editor();
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETFORE),
                 expected.isValid() ? expected : dark.color(QPalette::WindowText));
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETBACK), dark.color(QPalette::Base));
        // The desktop switches to a light theme while the program runs.
        QApplication::setPalette(light);
        QTest::qWait(0);
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETFORE),
                 expected.isValid() ? expected : light.color(QPalette::WindowText));
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETBACK), light.color(QPalette::Base));
    }

    // Every tool-bar picture stands out from the bar, in a light theme and a dark one, and
    // after the theme changes while the program runs. In the light theme the pictures are
    // as drawn; in the dark one the spell checker's black letters take the bar's text colour.
    void toolBarPicturesStandOutFromTheBar_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void toolBarPicturesStandOutFromTheBar() {
        QFETCH(bool, dark);
        const QPalette light = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
        WindowFixture w(regFile(key("ToolBar", "@=\"1\"")));
        TToolBar *bar = w.main->findChild<TToolBar *>();
        QVERIFY(bar);
        for (int round = 0; round < 2; ++round) {
            QApplication::setPalette(dark == (round == 0) ? darkPalette() : light);
            QTest::qWait(0);
            const QColor ground = bar->palette().color(QPalette::Button);
            int buttons = 0;
            for (QToolButton *button : bar->findChildren<QToolButton *>()) {
                const QImage picture = button->icon().pixmap(QSize(16, 16), 1.0).toImage();
                QVERIFY2(standsOut(picture, ground), qPrintable(button->objectName()));
                ++buttons;
            }
            QVERIFY(buttons > 15);
            const QImage drawn(QStringLiteral(":/images/spell.xpm"));
            const QImage shown = w.main->ui()
                                     ->CheckBtn->icon()
                                     .pixmap(QSize(16, 16), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            const bool darkNow = dark == (round == 0);
            QCOMPARE(shown == drawn.convertToFormat(QImage::Format_ARGB32), !darkNow);
        }
    }

    void menusAreReadableAndShowCheckedItems_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<QString>("picture");
        QTest::newRow("light, picture") << QApplication::palette() << ":/images/wrap.xpm";
        QTest::newRow("light, no picture") << QApplication::palette() << "";
        QTest::newRow("dark, picture") << darkPalette() << ":/images/wrap.xpm";
        QTest::newRow("dark, no picture") << darkPalette() << "";
    }
    void menusAreReadableAndShowCheckedItems() {
        QFETCH(QPalette, palette);
        QFETCH(QString, picture);
        const QIcon icon = picture.isEmpty() ? QIcon() : QIcon(picture);
        const QImage off = menuItem(palette, icon, false, false);
        const QImage on = menuItem(palette, icon, true, false);
        const QImage highlighted = menuItem(palette, icon, false, true);
        const QColor text = palette.color(QPalette::WindowText);
        // The text beside the column and on the highlight reads well.
        QVERIFY2(contrast(off.pixelColor(150, 3), text) >= 4.5, "item area");
        QVERIFY2(contrast(highlighted.pixelColor(150, 5), text) >= 4.5, "highlighted item");
        // The checked state: clearly more than a thin outline stands out
        // from the picture column, where the picture does not hide it.
        int marked = 0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < FlatMenuStyle::IconColumn; ++x)
                if (contrast(on.pixelColor(x, y), off.pixelColor(x, y)) >= 3)
                    ++marked;
        QVERIFY2(marked >= 120, qPrintable(QStringLiteral("%1 marked pixels").arg(marked)));
    }

    void storedValuesAreApplied() {
        WindowFixture w(regFile(
            key("Font", "\"Name\"=\"DejaVu "
                        "Serif\"\r\n\"Size\"=\"14\"\r\n\"Bold\"=\"1\"\r\n\"Italic\"=\"-1\"\r\n"
                        "\"Underline\"=\"0\"\r\n\"StrikeOut\"=\"yes\"\r\n\"Color\"=\"255\"") +
            key("Background Color", "@=\"16776960\"") + key("TabWidth", "@=\"5\"") +
            key("Backup", "@=\"1\"") + key("WordWrap", "@=\"1\"") + key("Extensions", "@=\"\"") +
            key("ToolBar", "@=\"1\"")));
        TRichEdit *e = w.editor();
        QCOMPARE(e->look().font.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(e->look().font.pointSize(), 14);
        QVERIFY(e->look().font.bold() && e->look().font.italic());
        QVERIFY(!e->look().font.underline() && !e->look().font.strikeOut());
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETFORE), QColor(255, 0, 0));
        QCOMPARE(styleColor(e, QsciScintillaBase::SCI_STYLEGETBACK), QColor(0, 255, 255));
        checkDrawnTabStep(w, 5);
        QCOMPARE(e->wrapMode(), QsciScintilla::WrapWord);
        QVERIFY(w.main->FBackup && w.main->ui()->Backup->isChecked() &&
                w.main->ui()->Umbruch->isChecked());
        QVERIFY(w.main->ui()->ToolBar->isVisible() && w.main->ui()->Werkzeugleiste->isChecked());
        QCOMPARE(w.main->FExtensions, QString()); // an empty list is a list, not the default
    }

    // A blink redraws the caret's whole line: in a line of megabytes the
    // caret stays lit, elsewhere it blinks as the desktop's caret does.
    void caretStaysLitOnlyInVeryLongLines() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        const long blinking = sci(e, QsciScintillaBase::SCI_GETCARETPERIOD);
        QVERIFY(blinking > 0);
        const QByteArray text = QByteArray(300000, 'x') + "\nshort line\n";
        e->setTextBytes(text, {});
        QTRY_COMPARE(sci(e, QsciScintillaBase::SCI_GETCARETPERIOD), 0L);
        sci(e, QsciScintillaBase::SCI_DOCUMENTEND);
        QTRY_COMPARE(sci(e, QsciScintillaBase::SCI_GETCARETPERIOD), blinking);
        sci(e, QsciScintillaBase::SCI_GOTOPOS, 5);
        QTRY_COMPARE(sci(e, QsciScintillaBase::SCI_GETCARETPERIOD), 0L);
    }

    // Scintilla lays out a whole line to draw it; in a fixed-pitch font its
    // ASCII is measured by the font's one advance. Across a long line the
    // Editor's x positions stay those of Qt's own layout of the line.
    void longLineIsPlacedAsQtLaysItOut_data() {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("middle"); // put at character 500
        QTest::newRow("stored font") << false << 10 << QString();
        QTest::newRow("bold, 14 points") << true << 14 << QString();
        QTest::newRow("a letter that is not ASCII") << false << 10 << QStringLiteral("\u00e9");
        QTest::newRow("a tab") << false << 10 << QStringLiteral("\t");
    }
    void longLineIsPlacedAsQtLaysItOut() {
        QFETCH(bool, bold);
        QFETCH(int, points);
        QFETCH(QString, middle);
        WindowFixture w;
        TRichEdit *e = w.editor();
        TRichEdit::Look look = e->look();
        look.font.setBold(bold);
        look.font.setPointSize(points);
        e->applyLook(look);
        QVERIFY(QFontInfo(look.font).fixedPitch());

        QString printable;
        for (char c = ' '; c <= '~'; ++c)
            printable += QLatin1Char(c);
        // Scintilla keeps x positions as float, exact for the font's advance
        // (a multiple of 1/64) only up to 2^18 pixels: this long and no longer.
        QString line;
        while (line.size() < 20000)
            line += printable;
        line.insert(500, middle);
        e->setTextBytes(line.toUtf8());

        // Qt's layout of the line, up to the first tab (a tab stop is the
        // Editor's own), and the Editor's, both from the line's start.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        const QString laidOut = tab < 0 ? line : line.left(tab);
        QTextLayout layout(laidOut, look.font, e->viewport());
        layout.beginLayout();
        const QTextLine qtLine = layout.createLine();
        layout.endLayout();
        const auto editorX = [e](qsizetype bytePos) {
            return sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, long(bytePos)) -
                   sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 0);
        };
        for (qsizetype at :
             {qsizetype(1), qsizetype(7), qsizetype(95), qsizetype(499), qsizetype(500),
              qsizetype(501), qsizetype(502), qsizetype(3000), qsizetype(15001), laidOut.size()}) {
            if (at > laidOut.size())
                continue;
            const qsizetype bytePos = laidOut.left(at).toUtf8().size();
            QVERIFY2(std::abs(double(editorX(bytePos)) - qtLine.cursorToX(int(at))) < 1.0,
                     qPrintable(QStringLiteral("character %1: Editor %2, Qt %3")
                                    .arg(at)
                                    .arg(editorX(bytePos))
                                    .arg(qtLine.cursorToX(int(at)))));
        }
        // After a tab, the Editor's steps stay the font's advance.
        if (tab >= 0) {
            const qsizetype tabByte = laidOut.toUtf8().size();
            const double advance = QFontMetricsF(look.font, e->viewport()).horizontalAdvance('x');
            const long afterTab = editorX(tabByte + 1);
            for (qsizetype n : {qsizetype(1), qsizetype(64), qsizetype(15000)})
                QVERIFY(std::abs(double(editorX(tabByte + 1 + n) - afterTab) - n * advance) < 1.0);
        }
    }

    // A long line of ASCII is laid out by multiplying the font's advance, and
    // again after each edit; an edit that brings in a tab or a letter that is
    // not ASCII lays it out segment by segment. Either way the text and the
    // caret are the typed ones, and each character's x is Qt's and leads back
    // to the character.
    void editsInALongLineKeepTextCaretAndPlaces_data() {
        QTest::addColumn<QString>("typed"); // at character 12000, the caret there
        QTest::addColumn<int>("backspaces");
        QTest::newRow("a letter") << QStringLiteral("q") << 0;
        QTest::newRow("letters and a backspace") << QStringLiteral("xyz") << 1;
        QTest::newRow("backspaces only") << QString() << 3;
        QTest::newRow("a letter that is not ASCII") << QStringLiteral("\u00e9") << 0;
        QTest::newRow("a tab") << QStringLiteral("\t") << 0;
    }
    void editsInALongLineKeepTextCaretAndPlaces() {
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        WindowFixture w;
        TRichEdit *e = w.editor();
        const QFont font = e->look().font;
        QVERIFY(QFontInfo(font).fixedPitch());
        QString line;
        for (int i = 0; line.size() < 20000; ++i)
            line += QStringLiteral("word%1 (x+y)*z; ").arg(i % 97);
        e->setTextBytes(line.toUtf8());
        e->viewport()->repaint();
        const qsizetype at = 12000;
        e->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, long(at));
        for (QChar c : typed) {
            // A key event with its text, as a keyboard gives for any letter.
            const int key = c == QLatin1Char('\t') ? int(Qt::Key_Tab) : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
            QApplication::sendEvent(e, &release);
        }
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(e, Qt::Key_Backspace);
        e->viewport()->repaint();

        QString expected = line;
        expected.insert(at, typed);
        expected.remove(at + typed.size() - backspaces, backspaces);
        QCOMPARE(e->textBytes(), expected.toUtf8());
        const qsizetype caret = at + typed.size() - backspaces;
        QCOMPARE(sci(e, QsciScintillaBase::SCI_GETCURRENTPOS),
                 long(expected.left(caret).toUtf8().size()));

        const qsizetype tab = expected.indexOf(QLatin1Char('\t'));
        const QString laidOut = tab < 0 ? expected : expected.left(tab);
        QTextLayout layout(laidOut, font, e->viewport());
        layout.beginLayout();
        const QTextLine qtLine = layout.createLine();
        layout.endLayout();
        const long x0 = sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, 0);
        const long y = sci(e, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, 0) + 2;
        for (qsizetype c : {qsizetype(1), qsizetype(4095), qsizetype(11999), caret, caret + 1,
                            qsizetype(15000), laidOut.size() - 1}) {
            const long bytePos = long(laidOut.left(c).toUtf8().size());
            const long x = sci(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, bytePos);
            QVERIFY2(std::abs(double(x - x0) - qtLine.cursorToX(int(c))) < 1.0,
                     qPrintable(QStringLiteral("character %1: Editor %2, Qt %3")
                                    .arg(c)
                                    .arg(x - x0)
                                    .arg(qtLine.cursorToX(int(c)))));
            QCOMPARE(sci(e, QsciScintillaBase::SCI_CHARPOSITIONFROMPOINT, x + 1, y), bytePos);
        }
    }

    // A long line of ASCII is wrapped by dividing its width; a tab at its end
    // makes the same line be measured segment by segment and wrapped a
    // character at a time. Both break at the same places.
    void aLongLineWrapsWhereTheSameLineMeasuredSegmentBySegmentDoes() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        QString text;
        for (int i = 0; text.size() < 20000; ++i)
            text += QStringLiteral("w%1 ").arg(i * 7919 % 100003) +
                    QString(i % 13, QLatin1Char('x')) + QStringLiteral("  ");
        e->setTextBytes((text + QStringLiteral("\n") + text + QStringLiteral("\t")).toUtf8());
        e->SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_WORD));
        e->viewport()->repaint();
        const auto sublineEnds = [e](long line) {
            std::vector<long> ends;
            long pos = long(sci(e, QsciScintillaBase::SCI_POSITIONFROMLINE, line));
            const long lineEnd = long(sci(e, QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
            const long start = pos;
            // From a character inside each subline to the subline's end.
            while (pos < lineEnd) {
                sci(e, QsciScintillaBase::SCI_GOTOPOS, pos + 1);
                sci(e, QsciScintillaBase::SCI_LINEENDDISPLAY);
                const long end = long(sci(e, QsciScintillaBase::SCI_GETCURRENTPOS));
                if (end <= pos)
                    break;
                ends.push_back(end - start);
                pos = end;
            }
            return ends;
        };
        // The lines out of view are wrapped in idle time.
        QTRY_VERIFY(sci(e, QsciScintillaBase::SCI_WRAPCOUNT, 1) > 100);
        const std::vector<long> multiplied = sublineEnds(0);
        std::vector<long> segmented = sublineEnds(1);
        QVERIFY(multiplied.size() > 100);
        QVERIFY(segmented.size() >= multiplied.size());
        segmented.resize(multiplied.size() - 1);
        QVERIFY(std::equal(segmented.begin(), segmented.end(), multiplied.begin()));
    }

    // Until a line wraps, each line is one display line and Scintilla keeps
    // no table of them; the first line to wrap makes the table for all lines
    // at once. Every line keeps its place on the display, before and after
    // lines are added and removed.
    void theFirstLineToWrapKeepsEveryLinesPlace() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        QByteArray text;
        for (int i = 0; i < 3000; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        e->setTextBytes(text);
        e->SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, long(QsciScintillaBase::SC_WRAP_WORD));
        e->viewport()->repaint();
        QCOMPARE(sci(e, QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, 2999), 2999L);
        // Line 1000 grows until it wraps, a key at a time.
        e->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 1000L);
        e->SendScintilla(QsciScintillaBase::SCI_LINEEND);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QTest::keyClicks(e, QStringLiteral("word "));
                e->viewport()->repaint();
                return sci(e, QsciScintillaBase::SCI_WRAPCOUNT, 1000) > 1;
            }(),
            20000);
        const long extra = sci(e, QsciScintillaBase::SCI_WRAPCOUNT, 1000) - 1;
        const auto placesAre = [&](long lines, long wrapped) {
            QCOMPARE(sci(e, QsciScintillaBase::SCI_GETLINECOUNT), lines);
            for (long line : {0L, 1L, wrapped - 1, wrapped, wrapped + 1, lines / 2, lines - 1}) {
                const long display = line + (line > wrapped ? extra : 0);
                QCOMPARE(sci(e, QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, line), display);
                QCOMPARE(sci(e, QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, display), line);
                QCOMPARE(sci(e, QsciScintillaBase::SCI_WRAPCOUNT, line),
                         line == wrapped ? extra + 1 : 1L);
            }
        };
        placesAre(3001, 1000);
        // Two lines added before it, one removed after it.
        e->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 10L);
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClick(e, Qt::Key_Return);
        e->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 2500L);
        e->SendScintilla(QsciScintillaBase::SCI_LINEDELETE);
        e->viewport()->repaint();
        placesAre(3002, 1002);
    }

    void applyingLeavesTheCaretAtTheStartWithNothingSelected() {
        WindowFixture w;
        w.editor()->setText("one\r\ntwo\r\nthree");
        w.editor()->setSelection(2, 1, 2, 3);
        w.main->ApplySettings();
        QVERIFY(!w.editor()->hasSelectedText());
        QCOMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0L);
        QVERIFY(w.editor()->hasFocus());
    }

    // Each Tab Width item, as drawn: "8 Places" is four times "2 Places".
    void tabWidthItemsSetTheDrawnTabStops() {
        WindowFixture w;
        auto &u = *w.main->ui();
        const QList<std::pair<QAction *, int>> items{
            {u.Tab2, 2}, {u.Tab3, 3}, {u.Tab4, 4}, {u.Tab6, 6}, {u.Tab8, 8}};
        QMap<int, double> drawn;
        for (const auto &[item, places] : items) {
            item->trigger();
            drawn[places] = checkDrawnTabStep(w, places);
        }
        for (const auto &[item, places] : items)
            QVERIFY2(qAbs(drawn[places] - drawn[2] * places / 2) <= 1.5,
                     qPrintable(QStringLiteral("%1 places: %2 px, 2 places: %3 px")
                                    .arg(places)
                                    .arg(drawn[places])
                                    .arg(drawn[2])));
    }

    void oddTabWidthsKeepTheEditorWorking_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-3");
        QTest::newRow("huge") << QByteArray("100000");
    }
    void oddTabWidthsKeepTheEditorWorking() {
        QFETCH(QByteArray, stored);
        WindowFixture w(regFile(key("TabWidth", "@=\"" + stored + "\"")));
        QVERIFY(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH) >= 1);
        w.editor()->setText("a\tb");
        QCOMPARE(w.editor()->text(), QStringLiteral("a\tb"));
    }

    void aNonTextValueLeavesTheEditorVisibleAndUnchanged() {
        ScriptedPrompts prompts;
        WindowFixture w(
            regFile(key("Font", "\"Size\"=\"20\"") + key("WordWrap", "@=dword:00000001")));
        QCOMPARE(prompts.errors, QStringList{"Invalid data type for ''"});
        QVERIFY(w.editor()->isVisible());
        QVERIFY(w.editor()->updatesEnabled());
        QVERIFY(w.editor()->look().font.pointSize() != 20); // nothing half-applied
    }

    void toolBarCommandFollowsTheStoreNotTheScreen() {
        WindowFixture w(regFile(key("ToolBar", "@=\"1\"")));
        auto &u = *w.main->ui();
        u.ToolBar->hide(); // the screen disagrees with the store
        u.Werkzeugleiste->trigger();
        QVERIFY(!u.ToolBar->isVisible());
        QVERIFY(!u.Werkzeugleiste->isChecked());
        QVERIFY(w.storeText().contains("[HKEY_CURRENT_USER\\vornemo\\ToolBar]\r\n@=\"0\""));
        u.Werkzeugleiste->trigger();
        QVERIFY(u.ToolBar->isVisible() && u.Werkzeugleiste->isChecked());
    }

    void wordWrapKeepsTextUndoAndModifiedFlag() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        e->insert("typed");
        QVERIFY(e->isModified());
        w.main->ui()->Umbruch->trigger();
        QCOMPARE(e->wrapMode(), QsciScintilla::WrapWord);
        QVERIFY(w.main->ui()->Umbruch->isChecked());
        QVERIFY(e->isModified());
        QVERIFY(w.storeText().contains("WordWrap]\n@=\"1\""));
        w.main->ui()->Umbruch->trigger();
        QCOMPARE(e->wrapMode(), QsciScintilla::WrapNone);
        QVERIFY(e->isModified());
        e->undo();
        QCOMPARE(e->text(), QString());
    }

    // The zoom keys, as the keyboard delivers them on layouts where + or =
    // needs Shift and on the keypad, from a zoom of 2 points: each key one
    // point, Ctrl+0 back to the font's own size. Nothing is typed, nothing
    // stored, and the font keeps its size.
    void zoomKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QString>("typed");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("Ctrl++, + on Shift (US)")
            << int(Qt::Key_Plus) << (ctrl | shift) << "+" << 3 << "";
        QTest::newRow("Ctrl++, + of its own (German)")
            << int(Qt::Key_Plus) << ctrl << "+" << 3 << "";
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << ctrl << "=" << 3 << "";
        QTest::newRow("Ctrl+=, = on Shift (German)")
            << int(Qt::Key_Equal) << (ctrl | shift) << "=" << 3 << "";
        QTest::newRow("Ctrl++ on the keypad")
            << int(Qt::Key_Plus) << (ctrl | keypad) << "+" << 3 << "";
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << ctrl << "-" << 1 << "";
        QTest::newRow("Ctrl+- on the keypad")
            << int(Qt::Key_Minus) << (ctrl | keypad) << "-" << 1 << "";
        QTest::newRow("Ctrl+0") << int(Qt::Key_0) << ctrl << "0" << 0 << "";
        QTest::newRow("Ctrl+0 on the keypad")
            << int(Qt::Key_0) << (ctrl | keypad) << "0" << 0 << "";
        QTest::newRow("AltGr (Ctrl+Alt) with + is no zoom")
            << int(Qt::Key_Plus) << (ctrl | int(Qt::AltModifier)) << "+" << 2 << "+";
        QTest::newRow("+ alone types") << int(Qt::Key_Plus) << 0 << "+" << 2 << "+";
        QTest::newRow("Ctrl+_ is no zoom")
            << int(Qt::Key_Underscore) << (ctrl | shift) << "_" << 2 << "";
    }
    void zoomKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(int, zoom);
        QFETCH(QString, typed);
        WindowFixture w;
        TRichEdit *e = w.editor();
        e->setFocus();
        const long size =
            sci(e, QsciScintillaBase::SCI_STYLEGETSIZE, QsciScintillaBase::STYLE_DEFAULT);
        const QByteArray store = w.storeText();
        e->zoomTo(2);
        // Through the window's shortcut handling first, as a real key goes.
        QTest::sendKeyEvent(QTest::Press, e, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QTest::sendKeyEvent(QTest::Release, e, Qt::Key(key), text,
                            Qt::KeyboardModifiers(modifiers));
        QCOMPARE(int(sci(e, QsciScintillaBase::SCI_GETZOOM)), zoom);
        QCOMPARE(e->text(), typed);
        QCOMPARE(sci(e, QsciScintillaBase::SCI_STYLEGETSIZE, QsciScintillaBase::STYLE_DEFAULT),
                 size);
        QCOMPARE(w.storeText(), store);
    }

    void cancelInTheFontAndColourDialogsWritesNothing() {
        ScriptedPrompts prompts;
        WindowFixture w;
        const QByteArray before = w.storeText();
        w.main->ui()->Font->trigger();
        w.main->ui()->Color->trigger();
        QCOMPARE(prompts.fontDialogs, 1);
        QCOMPARE(prompts.colorDialogs, 1);
        QCOMPARE(w.storeText(), before);
    }

    // The font dialog lists only faces that exist; a stored name it does not
    // know would make it start on another face, and OK would store that.
    void fontDialogStartsOnTheFaceShown_data() {
        QTest::addColumn<QByteArray>("font");
        QTest::newRow("nothing stored: Fixedsys") << QByteArray();
        QTest::newRow("old dialog font, bold")
            << QByteArray("\"Name\"=\"MS Sans Serif\"\r\n\"Bold\"=\"1\"");
        QTest::newRow("a face that exists, italic")
            << QByteArray("\"Name\"=\"DejaVu Serif\"\r\n\"Size\"=\"14\"\r\n\"Italic\"=\"1\"");
    }
    void fontDialogStartsOnTheFaceShown() {
        QFETCH(QByteArray, font);
        ScriptedPrompts prompts;
        WindowFixture w(font.isEmpty() ? QByteArray() : regFile(key("Font", font)));
        const QFont before = w.editor()->look().font;
        const QFontInfo shown(before);
        w.main->ui()->Font->trigger();
        QVERIFY(prompts.lastFontOffered);
        const QFont offered = prompts.lastFontOffered->font;
        QVERIFY2(QFontDatabase::families().contains(offered.family()),
                 qPrintable(offered.family()));
        QCOMPARE(offered.family(), shown.family());
        QCOMPARE(offered.pointSize(), before.pointSize());
        QCOMPARE(offered.bold(), before.bold());
        QCOMPARE(offered.italic(), before.italic());
        // The real dialog starts on it.
        QFontDialog dialog(offered);
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        QCOMPARE(dialog.currentFont().family(), shown.family());
        QCOMPARE(dialog.currentFont().pointSize(), before.pointSize());
        QCOMPARE(dialog.currentFont().bold(), before.bold());
        QCOMPARE(dialog.currentFont().italic(), before.italic());
        // OK without changes keeps the look.
        prompts.fontAnswers.enqueue(
            Prompts::FontChoice{dialog.currentFont(), prompts.lastFontOffered->color});
        w.main->ui()->Font->trigger();
        const QFontInfo after(w.editor()->look().font);
        QCOMPARE(after.family(), shown.family());
        QCOMPARE(after.fixedPitch(), shown.fixedPitch());
        QCOMPARE(after.pointSize(), shown.pointSize());
        QCOMPARE(after.bold(), shown.bold());
        QCOMPARE(after.italic(), shown.italic());
    }

    // Font > OK with only the size changed: a colour still the palette's text colour the
    // dialog opened with is stored as the window-text value, so a dark theme at the next
    // start gets light text; a colour the user picked, or one stored before, stays RGB.
    void fontOkKeepsTheTextColourAutomatic_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QColor>("picked"); // invalid: the colour the dialog offered
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("nothing stored, colour left")
            << QByteArray() << QColor() << QByteArray("\"Color\"=\"-2147483640\"");
        QTest::newRow("window text stored, colour left")
            << key("Font", "\"Color\"=\"-2147483640\"") << QColor()
            << QByteArray("\"Color\"=\"-2147483640\"");
        QTest::newRow("black pinned in a light theme, colour left")
            << key("Font", "\"Color\"=\"0\"") << QColor()
            << QByteArray("\"Color\"=\"-2147483640\"");
        QTest::newRow("red stored, colour left")
            << key("Font", "\"Color\"=\"255\"") << QColor() << QByteArray("\"Color\"=\"255\"");
        QTest::newRow("nothing stored, red picked")
            << QByteArray() << QColor(255, 0, 0) << QByteArray("\"Color\"=\"255\"");
        QTest::newRow("nothing stored, white picked")
            << QByteArray() << QColor(255, 255, 255) << QByteArray("\"Color\"=\"16777215\"");
    }
    void fontOkKeepsTheTextColourAutomatic() {
        QFETCH(QByteArray, stored);
        QFETCH(QColor, picked);
        QFETCH(QByteArray, expected);
        const QPalette light = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
        // The palette of a light theme whose text is black, as the earlier pins hold.
        QPalette black = light;
        black.setColor(QPalette::Text, Qt::black);
        black.setColor(QPalette::WindowText, Qt::black);
        QApplication::setPalette(black);
        ScriptedPrompts prompts;
        QByteArray text;
        {
            WindowFixture w(stored.isEmpty() ? QByteArray() : regFile(stored));
            // The first answer is Cancel, to learn what the dialog is offered.
            prompts.fontAnswers.enqueue(std::nullopt);
            w.main->ui()->Font->trigger();
            QVERIFY(prompts.lastFontOffered);
            QFont bigger = prompts.lastFontOffered->font;
            bigger.setPointSize(bigger.pointSize() + 4);
            prompts.fontAnswers.enqueue(Prompts::FontChoice{
                bigger, picked.isValid() ? picked : prompts.lastFontOffered->color});
            w.main->ui()->Font->trigger();
            text = w.storeText();
            QVERIFY2(text.contains(expected), text.constData());
            QVERIFY(text.contains("\"Size\"=\"" + QByteArray::number(bigger.pointSize()) + '"'));
        }
        // The next start in a dark theme.
        const QPalette dark = darkPalette();
        QApplication::setPalette(dark);
        WindowFixture next(text);
        const QColor ink = styleColor(next.editor(), QsciScintillaBase::SCI_STYLEGETFORE);
        if (expected.contains("-2147483640"))
            QCOMPARE(ink, dark.color(QPalette::WindowText));
        else
            QCOMPARE(ink, picked.isValid() ? picked : QColor(255, 0, 0));
    }

    void chosenFontAndColourAreStoredAsRgbNumbers() {
        ScriptedPrompts prompts;
        WindowFixture w(regFile(key("Font", "\"Size\"=\"12\"")));
        QFont chosen(QStringLiteral("DejaVu Sans"));
        chosen.setPointSize(16);
        chosen.setUnderline(true);
        prompts.fontAnswers.enqueue(Prompts::FontChoice{chosen, QColor(255, 0, 0)});
        prompts.colorAnswers.enqueue(QColor(255, 255, 255));
        w.editor()->setText("word");
        w.editor()->setSelection(0, 1, 0, 3);
        w.main->ui()->Font->trigger();
        QCOMPARE(prompts.lastFontOffered->font.pointSize(), 12); // starts from the stored font
        w.main->ui()->Color->trigger();
        const QByteArray text = w.storeText();
        QVERIFY(text.contains("\"Name\"=\"DejaVu Sans\""));
        QVERIFY(text.contains("\"Size\"=\"16\""));
        QVERIFY(text.contains("\"Underline\"=\"1\""));
        QVERIFY(text.contains("\"StrikeOut\"=\"0\""));
        QVERIFY(text.contains("\"Color\"=\"255\""));
        QVERIFY(text.contains("Background Color]\r\n@=\"16777215\""));
        QCOMPARE(styleColor(w.editor(), QsciScintillaBase::SCI_STYLEGETFORE), QColor(255, 0, 0));
        QCOMPARE(w.editor()->look().font.pointSize(), 16);
        QVERIFY(!w.editor()->hasSelectedText());
    }
};

QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
