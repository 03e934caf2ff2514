// The encodings a user chooses from in Reopen with Encoding and Save As:
// the list follows the locale's pages and names every other page once, and
// a save in a choice gives the format it says.

#include "document/codepage.h"
#include "document/encodingchoice.h"
#include "formatdata.h"

#include <QtTest>

// Checks the list of encodings offered to a user and the format that a save in one of them yields.
// Two of the tests are table driven: Qt Test runs the slot ending in _data first, then the slot of
// the same name once for each row, which reads its columns with QFETCH. Lists come from
// encodingChoices, given an ANSI page, an OEM page and a flag that adds the UTF-32 entries.
// Expected choices are plain positions in that list, so a change in its order changes the tables
// too.
class TestEncodingChoice : public QObject {
    Q_OBJECT

private slots:
    // The list follows the locale's two pages and names every other page
    // the program knows, once.
    void choicesFollowTheLocalePages_data() {
        QTest::addColumn<QByteArray>("ansi");
        QTest::addColumn<QByteArray>("oem");
        QTest::addColumn<QStringList>("firstCaptions");
        QTest::newRow("English") << QByteArray("CP1252") << QByteArray("CP437")
                                 << QStringList{u"UTF-&8"_qs,
                                                u"UTF-16 &LE"_qs,
                                                u"UTF-16 &BE"_qs,
                                                u"&ANSI: Western European (CP1252)"_qs,
                                                u"&OEM: DOS United States (CP437)"_qs,
                                                u"Central European (CP1250)"_qs};
        QTest::newRow("Russian") << QByteArray("CP1251") << QByteArray("CP866")
                                 << QStringList{u"UTF-&8"_qs,
                                                u"UTF-16 &LE"_qs,
                                                u"UTF-16 &BE"_qs,
                                                u"&ANSI: Cyrillic (CP1251)"_qs,
                                                u"&OEM: DOS Cyrillic (CP866)"_qs,
                                                u"Western European (CP1252)"_qs};
    }
    void choicesFollowTheLocalePages() {
        QFETCH(QByteArray, ansi);
        QFETCH(QByteArray, oem);
        QFETCH(QStringList, firstCaptions);
        const QList<EncodingChoice> choices = encodingChoices(ansi, oem, false);
        QStringList captions;
        QSet<QByteArray> pages;
        for (const EncodingChoice &choice : choices) {
            captions.append(choice.caption);
            if (choice.encoding == Ansi) {
                // An empty codePage stands for the locale's ANSI page, so it is replaced by that
                // name before the lookup. For English the ANSI entry counts as CP1252, and a
                // second entry naming CP1252 outright would then fail as a duplicate.
                const QByteArray page = choice.codePage.isEmpty() ? ansi : choice.codePage;
                QVERIFY2(!pages.contains(page), page.constData());
                pages.insert(page);
            }
        }
        // Only the leading captions are fixed here. The last one in each row shows which page
        // comes first once the locale's own two have been listed.
        QCOMPARE(captions.mid(0, firstCaptions.size()), firstCaptions);
        QCOMPARE(pages.size(), knownCodePages().size());
        const QList<EncodingChoice> forSaving = encodingChoices(ansi, oem, true);
        // The two UTF-32 entries go in right after UTF-16, at 3 and 4, which moves the ANSI entry
        // from position 3 to 5.
        QCOMPARE(forSaving.size(), choices.size() + 2);
        QCOMPARE(forSaving[3].encoding, U32L);
        QCOMPARE(forSaving[4].encoding, U32B);
    }

    // Every page a locale may choose is one the lists offer.
    void everyLocalePageIsKnown() {
        QSet<QByteArray> known;
        for (const KnownCodePage &page : knownCodePages())
            known.insert(page.name);
        for (const char *locale :
             {"C", "en_GB.UTF-8", "de_DE", "fr_FR", "cs_CZ", "pl_PL", "ru_RU", "uk_UA", "el_GR",
              "tr_TR", "he_IL", "ar_EG", "fa_IR", "et_EE", "lt_LT", "vi_VN", "th_TH", "ja_JP"}) {
            const QString name = QString::fromLatin1(locale);
            QVERIFY2(known.contains(legacyAnsiCodePageName(name)), locale);
            QVERIFY2(known.contains(oemCodePageName(name)), locale);
        }
    }

    // The preselected choice, and the format a save in a choice gives.
    void savedFormatFollowsTheChoice_data() {
        QTest::addColumn<DocumentFormat>("current");
        // The choice is the position the user picks, while preselected is the position choiceOf
        // must find for the current format. They are independent: a UTF-32 LE document preselects
        // 3 even when the user picks 5.
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<DocumentFormat>("saved");
        // English pages: 0 UTF-8, 1 UTF-16 LE, 2 UTF-16 BE, 3 UTF-32 LE,
        // 4 UTF-32 BE, 5 ANSI CP1252, 6 OEM CP437, 7 CP1250 ...
        const auto format = [](TextEncoding e, bool mark, const char *page = "") {
            return DocumentFormat{e, mark, LineBreak::Lf, QByteArray(page)};
        };
        QTest::newRow("UTF-8 with mark kept") << format(U8, true) << 0 << 0 << format(U8, true);
        QTest::newRow("UTF-8 to UTF-16 LE gets the mark")
            << format(U8, true) << 1 << 0 << format(U16L, true);
        // Staying in the same encoding keeps the mark as it was, here absent. Only the change from
        // another encoding to UTF-16 LE, as in the row above, adds one.
        QTest::newRow("UTF-16 LE read without mark stays so")
            << format(U16L, false) << 1 << 1 << format(U16L, false);
        QTest::newRow("UTF-16 BE to UTF-8 loses the mark")
            << format(U16B, true) << 0 << 2 << format(U8, false);
        QTest::newRow("UTF-32 LE to ANSI") << format(U32L, true) << 5 << 3 << format(Ansi, false);
        QTest::newRow("ANSI to OEM names the page")
            << format(Ansi, false) << 6 << 5 << format(Ansi, false, "CP437");
        QTest::newRow("OEM read, preselected as OEM")
            << format(Ansi, false, "CP437") << 6 << 6 << format(Ansi, false, "CP437");
        // CP1252 is the ANSI page passed to both calls, so it matches entry 5 and the saved format
        // goes back to an empty page name.
        QTest::newRow("the ANSI page by its name is ANSI")
            << format(Ansi, false, "CP1252") << 5 << 5 << format(Ansi, false);
        QTest::newRow("another page")
            << format(U8, false) << 7 << 0 << format(Ansi, false, "CP1250");
    }
    void savedFormatFollowsTheChoice() {
        QFETCH(DocumentFormat, current);
        QFETCH(int, choice);
        QFETCH(int, preselected);
        QFETCH(DocumentFormat, saved);
        // The flag must be true, since the positions in the table count the UTF-32 entries.
        const QList<EncodingChoice> choices = encodingChoices("CP1252", "CP437", true);
        QCOMPARE(choiceOf(choices, current, "CP1252"), qsizetype(preselected));
        QCOMPARE(savedFormat(current, choices[choice], "CP1252"), saved);
    }
};

QTEST_GUILESS_MAIN(TestEncodingChoice)
#include "tst_encodingchoice.moc"
