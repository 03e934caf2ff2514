// The search over the bytes of a text and the texts of its messages: pure
// logic, without the Editor or the dialogs.

#include "search/textsearch.h"

#include <QtTest>

using search::MatchCase;
using search::WholeWord;

class TestTextSearch : public QObject {
    Q_OBJECT

private slots:
    // ---- matching over bytes ----------------------------------------------

    void findText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        auto u = [](const char16_t *s) { return QString::fromUtf16(s).toUtf8(); };
        QTest::newRow("plain") << QByteArray("the cat sat") << 0 << "cat" << 0 << 4 << 3;
        QTest::newRow("from inside first") << QByteArray("cat cat") << 1 << "cat" << 0 << 4 << 3;
        QTest::newRow("nothing before from") << QByteArray("cat dog") << 4 << "cat" << 0 << -1 << 0;
        QTest::newRow("from at end") << QByteArray("abc") << 3 << "c" << 0 << -1 << 0;
        QTest::newRow("longer than text") << QByteArray("ab") << 0 << "abc" << 0 << -1 << 0;
        QTest::newRow("empty needle") << QByteArray("abc") << 0 << "" << 0 << -1 << 0;
        QTest::newRow("empty needle match case")
            << QByteArray("abc") << 0 << "" << int(MatchCase) << -1 << 0;
        QTest::newRow("case ignored") << QByteArray("The CAT") << 0 << "cat" << 0 << 4 << 3;
        QTest::newRow("match case misses")
            << QByteArray("The CAT") << 0 << "cat" << int(MatchCase) << -1 << 0;
        QTest::newRow("match case later")
            << QByteArray("CAT cat") << 0 << "cat" << int(MatchCase) << 4 << 3;
        QTest::newRow("whole word skips inside")
            << QByteArray("concat cats cat") << 0 << "cat" << int(WholeWord) << 12 << 3;
        QTest::newRow("underscore is a word char")
            << QByteArray("_cat cat") << 0 << "cat" << int(WholeWord) << 5 << 3;
        QTest::newRow("digit is a word char")
            << QByteArray("cat1 cat") << 0 << "cat" << int(WholeWord) << 5 << 3;
        QTest::newRow("punctuation bounds")
            << QByteArray("(cat)") << 0 << "cat" << int(WholeWord) << 1 << 3;
        QTest::newRow("char before from counts")
            << QByteArray("xcat") << 1 << "cat" << int(WholeWord) << -1 << 0;
        QTest::newRow("letter beyond ASCII bounds")
            << u(u"écat cat") << 0 << "cat" << int(WholeWord) << 6 << 3;
        QTest::newRow("combining mark belongs to word")
            << u(u"cafe\u0301 cafe") << 0 << "cafe" << int(WholeWord) << 7 << 4;
        QTest::newRow("both options")
            << QByteArray("Cat cats cat") << 0 << "cat" << int(WholeWord | MatchCase) << 9 << 3;
        QTest::newRow("umlaut folded")
            << u(u"ÄPFEL") << 0 << QString::fromUtf16(u"äpfel") << 0 << 0 << 6;
        QTest::newRow("non-ASCII first char later")
            << u(u"xxÖl") << 0 << QString::fromUtf16(u"öl") << 0 << 2 << 3;
        QTest::newRow("umlaut match case")
            << u(u"ÄPFEL äpfel") << 0 << QString::fromUtf16(u"äpfel") << int(MatchCase) << 7 << 6;
        QTest::newRow("final sigma")
            << u(u"ΟΔΟΣ") << 0 << QString::fromUtf16(u"οδος") << 0 << 0 << 8;
        QTest::newRow("kelvin sign is k") << u(u"\u212Am") << 0 << "km" << 0 << 0 << 4;
        QTest::newRow("sharp s is not ss")
            << QByteArray("STRASSE") << 0 << QString::fromUtf16(u"straße") << 0 << -1 << 0;
        QTest::newRow("ss is not sharp s") << u(u"Straße") << 0 << "strasse" << 0 << -1 << 0;
        QTest::newRow("capital sharp s")
            << u(u"STRAẞE") << 0 << QString::fromUtf16(u"straße") << 0 << 0 << 8;
        QTest::newRow("invalid byte is itself") << QByteArray("\xff"
                                                              "abc")
                                                << 0 << "abc" << int(WholeWord) << 1 << 3;
        QTest::newRow("invalid byte not a letter") << QByteArray("\xc3"
                                                                 "abc")
                                                   << 0 << "abc" << 0 << 1 << 3;
    }
    void findText() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(QString, needle);
        QFETCH(int, flags);
        QFETCH(int, position);
        QFETCH(int, length);
        const search::Match m = search::findText(text, from, needle.toUtf8(), flags);
        QCOMPARE(int(m.position), position);
        if (position >= 0)
            QCOMPARE(int(m.length), length);
    }

    void messages() {
        QCOMPARE(search::notFoundMessage("cat"), QStringLiteral("\"cat\" Not Found!"));
        QCOMPARE(search::notFoundMessage(""), QStringLiteral("\"\" Not Found!"));
        QCOMPARE(search::replaceQuestion("cat", "dog"),
                 QStringLiteral("\"cat\" Found \"dog\" Replace?"));
        QCOMPARE(search::replaceQuestion("a b", ""), QStringLiteral("\"a b\" Found \"\" Replace?"));
    }
};

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
