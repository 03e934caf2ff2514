// The manual, the help commands, the About box and the information window.

#include "base/version.h"
#include "helpmanual.h"
#include "tools/help/decorations.h"
#include "tools/help/helpviewer.h"
#include "ui_about.h"
#include "ui_mainform.h"
#include "ui_zusatz.h"
#include "widgets/activation.h"
#include "windowfixture.h"

#include <QHelpEngineCore>
#include <QHelpLink>
#include <QLibraryInfo>
#include <QTimer>
#include <QtTest>
#include <csignal>

class TestHelp : public QObject {
    Q_OBJECT

private:
    QTemporaryDir bin, runtime;
    QStringList standInPids;

    QString standInFile(const QString &name) const { return bin.filePath(name); }
    static QStringList lines(const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Returns the path of the copied collection. The caller's folder must be new, since
    // QFile::copy does not overwrite, and must outlive the engine that opens the copy; the callers
    // therefore declare the folder before the engine.
    static QString engineFile(const QTemporaryDir &dir,
                              const QString &collection = QStringLiteral("Vornemo")) {
        // Qt Help may write to a collection: work on a copy.
        const QString built = QFileInfo(QStringLiteral(VORNEMO_COLLECTION)).path();
        // The collection and its compressed help file are copied under their own names, side by
        // side. Only the folder of VORNEMO_COLLECTION is used, so the light and the dark
        // collection have to be built into the same one.
        for (const QString &suffix : {QStringLiteral(".qhc"), QStringLiteral(".qch")})
            QFile::copy(built + '/' + collection + suffix, dir.filePath(collection + suffix));
        return dir.filePath(collection + ".qhc");
    }

private slots:
    // Runs once before the first test. If the script cannot be written, the QVERIFY fails here and
    // Qt Test runs none of the tests.
    void initTestCase() {
        // A stand-in Assistant on the path records its arguments and every
        // remote-control command it takes. It reads its input as Assistant
        // does: each time the input becomes readable it fills its buffer
        // with what is there but takes one line from it, whose commands are
        // separated by ';'. Other lines wait for the next time.
        QFile script(standInFile("assistant-qt6"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Each start appends one line to pids and one to args, so the number of lines in args is
        // the number of starts. If "a;b\nc\n" arrives in one read, a and b are noted and c stays
        // in waiting until more input comes. A sender that relies on two lines sent together both
        // being obeyed would therefore fail the tests. When the input ends, the script leaves its
        // loop and exits.
        script.write("#!/usr/bin/env python3\n"
                     "import os, select, sys\n"
                     "folder = os.path.dirname(os.path.abspath(sys.argv[0]))\n"
                     "def note(name, text):\n"
                     "    with open(os.path.join(folder, name), 'a') as f:\n"
                     "        f.write(text + '\\n')\n"
                     "note('pids', str(os.getpid()))\n"
                     "note('args', ' '.join(sys.argv[1:]))\n"
                     "waiting = b''\n"
                     "while True:\n"
                     "    select.select([0], [], [])\n"
                     "    chunk = os.read(0, 65536)\n"
                     "    if not chunk:\n"
                     "        break\n"
                     "    waiting += chunk\n"
                     "    line, _, waiting = waiting.partition(b'\\n')\n"
                     "    for command in line.decode().split(';'):\n"
                     "        if command.strip():\n"
                     "            note('commands', command.strip())\n");
        // Writes the buffered text out, so that the script is complete before anything can run it.
        script.close();
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(script.fileName(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (bin.path() + ":/usr/bin:/bin").toLocal8Bit());
        // The XDG base directory specification requires that only the owner can access the runtime
        // folder.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void cleanupTestCase() {
        for (const QString &pid : lines(standInFile("pids")))
            ::kill(pid.toInt(), SIGTERM);
    }

    void collectionHoldsThePages_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("contents") << "index.html"
                                  << "Contents";
        // The texts are compared with the page's HTML source, so an ampersand or a greater-than
        // sign must be written here as its entity.
        QTest::newRow("find dialogs") << "search.html"
                                      << "Find &amp; Replace dialog";
        QTest::newRow("spell checker") << "spell.html"
                                       << "Language Dictionaries";
        QTest::newRow("margins") << "printing.html"
                                 << "margins";
        QTest::newRow("PDF file") << "printing.html"
                                  << "already exists";
        QTest::newRow("print preview") << "printing.html"
                                       << "File &gt; Print Preview";
        QTest::newRow("spelling keys") << "spell.html"
                                       << "Ctrl+Shift+L";
        // The tags are part of the text, so the key must fill a table cell of its own and not just
        // be mentioned in a sentence.
        QTest::newRow("keys table") << "keys.html"
                                    << "<td>F7</td>";
        QTest::newRow("encodings") << "files.html"
                                   << "windows-1252";
        QTest::newRow("backups") << "files.html"
                                 << "letter.~xt";
        QTest::newRow("settings file") << "settings.html"
                                       << "vornemo/vornemo.reg";
        QTest::newRow("log file") << "settings.html"
                                  << "Vornemo-log.txt";
        QTest::newRow("recovery") << "recovery.html"
                                  << "Recover the unsaved changes?";
        QTest::newRow("changed on disk") << "reload.html"
                                         << "has changed on disk - Reload";
        QTest::newRow("using help") << "usinghelp.html"
                                    << "Index";
        QTest::newRow("go to line") << "search.html"
                                    << "The caret is on line 17 of 1234.";
        QTest::newRow("highlight all") << "search.html"
                                       << "Nothing to highlight yet";
        QTest::newRow("zoom keys") << "keys.html"
                                   << "Ctrl+0";
    }
    // A page that is missing from the collection yields empty data, so it fails the same check as
    // a page with the wrong text; the message names the page.
    void collectionHoldsThePages() {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QHelpEngineCore engine(engineFile(dir));
        QVERIFY2(engine.setupData(), qPrintable(engine.error()));
        // The namespace must be the one manualUrl puts into its addresses, or none of the pages
        // could be fetched through them.
        QVERIFY(engine.registeredDocumentations().contains(QStringLiteral("vornemo.manual.24")));
        const QByteArray data = engine.fileData(QUrl(manualUrl(page)));
        QVERIFY2(data.contains(text.toUtf8()), qPrintable(page));
    }

    // Both collections hold every page, with a style sheet that sets no fixed text size (the
    // reader's own size applies) and, for a dark desktop, light text on a dark page.
    void styleSheetsTakeTheReadersSizeAndTheirDesktopsColours_data() {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "Vornemo" << false;
        QTest::newRow("dark") << "Vornemo-dark" << true;
    }
    void styleSheetsTakeTheReadersSizeAndTheirDesktopsColours() {
        QFETCH(QString, collection);
        QFETCH(bool, dark);
        QTemporaryDir dir;
        QHelpEngineCore engine(engineFile(dir, collection));
        QVERIFY2(engine.setupData(), qPrintable(engine.error()));
        QVERIFY(engine.fileData(QUrl(manualUrl("index.html"))).contains("style.css"));
        QVERIFY(engine.fileData(QUrl(manualUrl("usinghelp.html"))).contains("Index"));
        const QString sheet = QString::fromUtf8(engine.fileData(QUrl(manualUrl("style.css"))));
        QVERIFY(sheet.contains("body"));
        // Matches "font-size: 12px" and "font: bold 10pt Arial", but not "font-size: 120%" or
        // "margin: 4px". The part that excludes ; and } keeps the match inside one declaration, so
        // a pixel width further on in the rule is not taken for a text size.
        const QRegularExpression fixedSize(R"(font(-size)?\s*:[^;}]*\d\s*(pt|px))");
        QVERIFY2(!sheet.contains(fixedSize), qPrintable(sheet));
        // Takes the declarations of the first body rule, up to its closing brace. The word
        // boundary keeps "tbody" from matching.
        const auto body = QRegularExpression(R"(\bbody\s*\{([^}]*)\})").match(sheet).captured(1);
        // Reads a hexadecimal colour from the body rule, or gives an invalid QColor if the
        // property is not set that way. The start, semicolon or space demanded before the name
        // stops "color" from matching inside "background-color". The page colour must accordingly
        // be written as "background", with the hexadecimal value first.
        const auto colour = [&](const char *property) {
            return QColor(QRegularExpression(QStringLiteral(R"((^|[;\s])%1\s*:\s*(#[0-9a-fA-F]+))")
                                                 .arg(QLatin1String(property)))
                              .match(body)
                              .captured(2));
        };
        if (dark) {
            QVERIFY2(colour("background").isValid() && colour("color").isValid(), qPrintable(body));
            // Lightness runs from 0 to 1: #353535 has about 0.21 and passes, while #404040 lies
            // just above 0.25 and fails.
            QVERIFY(colour("background").lightnessF() < 0.25);
            // 4.5 to 1 is the least contrast that the WCAG accessibility guidelines ask for text
            // of normal size.
            QVERIFY(contrastRatio(colour("background"), colour("color")) >= 4.5);
        } else {
            // The viewer's own white page and black text.
            QVERIFY2(!colour("background").isValid() && !colour("color").isValid(),
                     qPrintable(body));
        }
    }

    void keywordIndexLeadsToPages_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("page");
        QTest::newRow("find") << "Find"
                              << "search.html";
        QTest::newRow("margins") << "Margins"
                                 << "printing.html";
        QTest::newRow("PDF file") << "PDF file"
                                  << "printing.html";
        QTest::newRow("line breaks") << "Line breaks"
                                     << "files.html";
        QTest::newRow("settings") << "vornemo.reg"
                                  << "settings.html";
        QTest::newRow("log") << "Vornemo-log.txt"
                             << "settings.html";
        QTest::newRow("journal") << "Journal"
                                 << "recovery.html";
        QTest::newRow("reload") << "Reload"
                                << "reload.html";
        QTest::newRow("changed on disk") << "Changed on disk"
                                         << "reload.html";
        QTest::newRow("shortcuts") << "Keyboard shortcuts"
                                   << "keys.html";
        QTest::newRow("go to line") << "Go to Line"
                                    << "search.html";
        QTest::newRow("highlight all") << "Highlight All"
                                       << "search.html";
        QTest::newRow("zoom") << "Zoom"
                              << "keys.html";
        QTest::newRow("print preview") << "Print Preview"
                                       << "printing.html";
        QTest::newRow("F7") << "F7"
                            << "spell.html";
        QTest::newRow("dictionary box") << "Ctrl+Shift+L"
                                        << "spell.html";
    }
    // Looks each keyword up as the index does. Exactly one link is required, so adding the same
    // keyword to a second page breaks its row.
    void keywordIndexLeadsToPages() {
        QFETCH(QString, keyword);
        QFETCH(QString, page);
        QTemporaryDir dir;
        QHelpEngineCore engine(engineFile(dir));
        QVERIFY(engine.setupData());
        const QList<QHelpLink> links = engine.documentsForKeyword(keyword);
        QCOMPARE(links.size(), 1);
        // Only the path is compared, which leaves out the namespace and any anchor: a keyword may
        // point to a section within the page.
        QCOMPARE(links.first().url.path(), QStringLiteral("/doc/") + page);
    }

    // Runs in order: the first command starts the stand-in, the others reuse it.
    void helpCommandsDriveOneAssistant_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        const QStringList contents{"show contents", "setSource " + manualUrl("index.html")};
        QTest::newRow("Contents") << "Contents" << contents;
        QTest::newRow("Key Word Help") << "KeyWord" << QStringList{"show index"};
        QTest::newRow("help button") << "HelpBtn" << contents;
        // Assistant's own manual where Qt's documentation has it, named by
        // the namespace the manual itself declares; else the program's page.
        const QString assistantManual = QLibraryInfo::path(QLibraryInfo::DocumentationPath) +
                                        QStringLiteral("/qtassistant.qch");
        QStringList helpOnHelp{"setSource " + manualUrl("usinghelp.html")};
        // What is expected depends on the machine the test runs on. Where the file exists, it must
        // be registered before its page can be set, and the namespace is read from the file so
        // that it need not be known here.
        if (QFileInfo(assistantManual).isFile())
            helpOnHelp = QStringList{"register " + assistantManual,
                                     "setSource qthelp://" +
                                         QHelpEngineCore::namespaceName(assistantManual) +
                                         "/qtassistant/assistant-quick-guide.html"};
        QTest::newRow("Help on Help") << "HH" << helpOnHelp;
        // Each command shows its own page, whatever came before.
        QTest::newRow("Contents after Help on Help") << "Contents" << contents;
        // The registration is expected again the second time, although the same Assistant has
        // already received it.
        QTest::newRow("Help on Help again") << "HH" << helpOnHelp;
        QTest::newRow("help button after Help on Help") << "HelpBtn" << contents;
    }
    void helpCommandsDriveOneAssistant() {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        WindowFixture w;
        // Gives the editor the focus first, so that the last check can show whether the command
        // took it away.
        w.editor()->setFocus();
        const qsizetype before = lines(standInFile("commands")).size();
        w.main->findChild<QAction *>(action)->trigger();
        QTRY_COMPARE(lines(standInFile("commands")).mid(before), expected);
        const QStringList args = lines(standInFile("args"));
        // One line in args after every row means that one process was started in all. This also
        // requires that no test before this one starts an Assistant.
        QCOMPARE(args.size(), 1);
        QVERIFY(args.first().endsWith(" -enableRemoteControl"));
        QVERIFY(args.first().startsWith("-collectionFile "));
        QVERIFY(w.editor()->hasFocus());
    }

    void aLaterRunFindsTheAssistantLeftOpen() {
        // A fresh viewer, as in the next run of the program, finds the pipe's reader.
        HelpViewer later;
        const qsizetype before = lines(standInFile("commands")).size();
        QVERIFY(later.show(HelpViewer::Request::KeywordIndex));
        QTRY_COMPARE(lines(standInFile("commands")).mid(before), QStringList{"show index"});
        QCOMPARE(lines(standInFile("args")).size(), 1);
    }

    // The desktop turns dark while the program runs: the next request starts an Assistant on
    // the dark pages; back in the light, the first Assistant is found again.
    void aThemeSwitchShowsTheOtherCollection() {
        QTemporaryDir folder;
        for (const QString &name : {HelpViewer::CollectionName, HelpViewer::DarkCollectionName})
            QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
        HelpViewer viewer({folder.path(), {}, {}, runtime.path()});
        const qsizetype started = lines(standInFile("args")).size();
        // Picks the second word of the latest start, as in "-collectionFile PATH
        // -enableRemoteControl", so the temporary path must not contain a space. Call it only once
        // a start has been recorded, since last() needs a list that is not empty.
        const auto collectionOfLast = [&] {
            return lines(standInFile("args")).last().section(' ', 1, 1);
        };
        QVERIFY(viewer.show(HelpViewer::Request::KeywordIndex));
        QTRY_COMPARE(lines(standInFile("args")).size(), started + 1);
        QCOMPARE(collectionOfLast(), folder.filePath(HelpViewer::CollectionName));
        viewer.setDarkDesktop(true);
        QVERIFY(viewer.show(HelpViewer::Request::Contents));
        QTRY_COMPARE(lines(standInFile("args")).size(), started + 2);
        QCOMPARE(collectionOfLast(), folder.filePath(HelpViewer::DarkCollectionName));
        const qsizetype before = lines(standInFile("commands")).size();
        viewer.setDarkDesktop(false);
        QVERIFY(viewer.show(HelpViewer::Request::KeywordIndex));
        QTRY_COMPARE(lines(standInFile("commands")).mid(before), QStringList{"show index"});
        // Still two starts since the beginning: the return to the light collection added none.
        QCOMPARE(lines(standInFile("args")).size(), started + 2);
    }

    // The positions are in pixels relative to each widget's parent. The text counts only for
    // labels and push buttons; for other widgets the row checks just the place and size.
    void aboutBoxLayout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("bevel") << "ktMultiBevel1" << QRect(0, 0, 357, 250) << "";
        QTest::newRow("frame") << "Bevel1" << QRect(16, 8, 329, 193) << "";
        QTest::newRow("icon") << "Image1" << QRect(32, 24, 33, 33) << "";
        QTest::newRow("name") << "KLabel21" << QRect(64, 8, 251, 75) << "Vornemo";
        // The compiler joins the two literals, so VORNEMO_VERSION must be a string literal and the
        // expected text follows the program's version by itself.
        QTest::newRow("version") << "DRLabel1" << QRect(160, 80, 76, 19)
                                 << "Version " VORNEMO_VERSION;
        QTest::newRow("mail") << "EmailLink" << QRect(136, 112, 104, 16) << "Email Vornemo";
        QTest::newRow("web") << "WebLink" << QRect(128, 136, 115, 16) << "About the Project";
        QTest::newRow("maker") << "Label4" << QRect(48, 176, 270, 16)
                               << "Made by the Vornemo developers";
        QTest::newRow("OK") << "BitBtn1" << QRect(32, 216, 75, 25) << "OK";
        QTest::newRow("information")
            << "BitBtn2" << QRect(160, 216, 175, 25) << "General information";
    }
    void aboutBoxLayout() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        // The fixture is not used by name again, but it must come before AboutBox is touched, here
        // and in the other tests of the two windows.
        WindowFixture w({}, std::nullopt, false);
        QCOMPARE(AboutBox->size(), QSize(357, 250));
        QVERIFY(AboutBox->windowFlags() & Qt::FramelessWindowHint);
        auto *widget = AboutBox->findChild<QWidget *>(name);
        // Stops the row with a clear failure if the form has no widget of that name, before the
        // pointer is used.
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        if (auto *label = qobject_cast<QLabel *>(widget))
            QCOMPARE(label->text(), text);
        if (auto *button = qobject_cast<QPushButton *>(widget))
            QCOMPARE(button->text(), text);
    }

    void aboutBoxLettering() {
        WindowFixture w({}, std::nullopt, false);
        Ui::TAboutBox &u = *AboutBox->ui();
        // The box is not shown in this test, and Qt applies style sheet fonts and colours only
        // when a widget is polished. Without these calls the checks could read the values from
        // before the style sheet.
        AboutBox->ensurePolished();
        u.KLabel21->ensurePolished();
        u.DRLabel1->ensurePolished();
        QCOMPARE(u.KLabel21->font().pixelSize(), 64);
        QVERIFY(u.KLabel21->font().bold());
        QCOMPARE(u.KLabel21->font().family(), QStringLiteral("Arial"));
        QCOMPARE(u.KLabel21->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(u.KLabel21->styleColor(),
                 QColor(0xFF, 0xFF, 0x80)); // stored as 80FFFF, blue-green-red
        // In Qt's coordinates y grows downwards, so this offset points to the right and up, unlike
        // the version label's, which points right and down.
        QCOMPARE(u.KLabel21->shadowOffset(), QPoint(4, -4));
        QCOMPARE(u.DRLabel1->font().pixelSize(), 16);
        QCOMPARE(u.DRLabel1->shadowOffset(), QPoint(1, 1));
        QVERIFY(u.BitBtn1->isDefault());
        QVERIFY(u.EmailLink->target().startsWith("mailto:"));
    }

    // The expected values agree with the WCAG formula, (lighter + 0.05) / (darker + 0.05), on
    // relative luminance. White has 1 and black 0, so 1.05 / 0.05 = 21. Navy has about 0.0156,
    // which gives 1.05 / 0.0656 = 16.0 against white. The first two rows show that the order of
    // the colours does not matter.
    void contrastRatioRunsFromOneToTwentyOne_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("same") << QColor(0x35, 0x35, 0x35) << QColor(0x35, 0x35, 0x35) << 1.0;
        QTest::newRow("navy on white") << QColor(0, 0, 0x80) << QColor(Qt::white) << 16.0;
        QTest::newRow("navy on dark grey") << QColor(0, 0, 0x80) << QColor(0x35, 0x35, 0x35) << 1.3;
    }
    void contrastRatioRunsFromOneToTwentyOne() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.05,
                 qPrintable(QString::number(contrastRatio(a, b))));
    }

    // The maker line is navy where navy reads well on the window colour,
    // else the link colour where that does, else the text colour.
    void makerLineReadsOnItsWindow_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("link");
        QTest::addColumn<QColor>("expected");
        const QColor navy(0, 0, 0x80), lightLink(0x78, 0xae, 0xed), paleText(0xee, 0xee, 0xec);
        QTest::newRow("light") << QColor(0xf6, 0xf5, 0xf4) << QColor(0x2e, 0x34, 0x36)
                               << QColor(0x1b, 0x6a, 0xcb) << navy;
        QTest::newRow("classic grey")
            << QColor(0xc0, 0xc0, 0xc0) << QColor(Qt::black) << QColor(Qt::blue) << navy;
        QTest::newRow("dark, light link")
            << QColor(0x35, 0x35, 0x35) << paleText << lightLink << lightLink;
        QTest::newRow("dark, blue link")
            << QColor(0x35, 0x35, 0x35) << paleText << QColor(Qt::blue) << paleText;
        QTest::newRow("black, dim link")
            << QColor(Qt::black) << paleText << QColor(0x1b, 0x6a, 0xcb) << paleText;
    }
    void makerLineReadsOnItsWindow() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(QColor, link);
        QFETCH(QColor, expected);
        const QPalette before = QApplication::palette();
        // The palette belongs to the whole application, and a failing QCOMPARE returns at once, so
        // only a guard puts it back in every case. Being declared before the fixture, it runs
        // after the fixture has been destroyed.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QPalette pal = before;
        pal.setColor(QPalette::Window, window);
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::Link, link);
        // Set before the fixture is built, so this test covers the colour chosen at the start; a
        // later change has its own test below.
        QApplication::setPalette(pal);
        WindowFixture w({}, std::nullopt, false);
        QLabel *maker = AboutBox->ui()->Label4;
        AboutBox->ensurePolished();
        maker->ensurePolished();
        QCOMPARE(maker->palette().color(QPalette::WindowText), expected);
        QCOMPARE(maker->font().pixelSize(), 13);
        QCOMPARE(maker->font().family(), QStringLiteral("Arial"));
    }

    // A theme changed while the program runs: the box's text colours come
    // from its style sheet, set when it was built, so the link colour shows
    // that the line follows.
    void makerLineFollowsAThemeChange() {
        // Goes from light to dark and back again, so a line that adapts just once would fail.
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QPalette light = before;
        light.setColor(QPalette::Window, QColor(0xf6, 0xf5, 0xf4));
        light.setColor(QPalette::WindowText, Qt::black);
        light.setColor(QPalette::Link, Qt::blue);
        QApplication::setPalette(light);
        WindowFixture w({}, std::nullopt, false);
        QLabel *maker = AboutBox->ui()->Label4;
        AboutBox->show();
        QVERIFY(QTest::qWaitForWindowExposed(AboutBox));
        QCOMPARE(maker->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xec));
        dark.setColor(QPalette::Link, QColor(0x78, 0xae, 0xed));
        QApplication::setPalette(dark);
        // The expected colour is the dark palette's link, which appears nowhere in the light one.
        // The retry lets the event loop run, in case the change arrives through it.
        QTRY_COMPARE(maker->palette().color(QPalette::WindowText), QColor(0x78, 0xae, 0xed));
        QApplication::setPalette(light);
        QTRY_COMPARE(maker->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
        AboutBox->hide();
    }

    // On a light window the highlight is plain blue, even though the palette's link has another
    // shade. On a dark one it is the link colour, or the text colour where the link is too dark to
    // read.
    void linkLabelHighlightsUnderTheMouse_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("link");
        QTest::addColumn<QColor>("hover");
        const QColor light(0xf6, 0xf5, 0xf4), dark(0x35, 0x35, 0x35), pale(0xee, 0xee, 0xec);
        QTest::newRow("light") << light << QColor(Qt::black) << QColor(0x1b, 0x6a, 0xcb)
                               << QColor(Qt::blue);
        QTest::newRow("dark, light link")
            << dark << pale << QColor(0x78, 0xae, 0xed) << QColor(0x78, 0xae, 0xed);
        QTest::newRow("dark, blue link") << dark << pale << QColor(Qt::blue) << pale;
    }
    // The label is not shown and no real pointer is moved: sendEvent delivers the enter and leave
    // events directly, and the label must have handled them by the time the call returns. The
    // palette is set on the label alone, so nothing has to be restored afterwards.
    void linkLabelHighlightsUnderTheMouse() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        QFETCH(QColor, link);
        QFETCH(QColor, hover);
        QPalette pal;
        pal.setColor(QPalette::Window, window);
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::Link, link);
        WebLinkLabel label;
        label.setPalette(pal);
        label.setTarget("mailto:someone@example.org");
        QSignalSpy clicked(&label, &WebLinkLabel::activated);
        // Taken before the mouse enters, so that the check after leaving can demand exactly the
        // colour the label had before.
        const QColor normal = label.palette().color(QPalette::WindowText);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(&label, &enter);
        QVERIFY(label.isHighlighted());
        QCOMPARE(label.palette().color(QPalette::WindowText), hover);
        QVERIFY(label.font().underline());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&label, &leave);
        QCOMPARE(label.palette().color(QPalette::WindowText), normal);
        QVERIFY(!label.font().underline());
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().first().toUrl(), QUrl("mailto:someone@example.org"));
    }

    // The information window's text is navy where navy reads on its background (the button
    // colour), else the link colour, else a text colour; a theme change while it runs too.
    void informationTextReadsOnItsBackground_data() {
        QTest::addColumn<QColor>("button");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("link");
        QTest::addColumn<QColor>("expected");
        const QColor navy(0, 0, 0x80), lightLink(0x78, 0xae, 0xed), paleText(0xee, 0xee, 0xec);
        QTest::newRow("light") << QColor(0xf6, 0xf5, 0xf4) << QColor(0x2e, 0x34, 0x36)
                               << QColor(0x1b, 0x6a, 0xcb) << navy;
        QTest::newRow("dark, light link")
            << QColor(0x35, 0x35, 0x35) << paleText << lightLink << lightLink;
        QTest::newRow("dark, blue link")
            << QColor(0x2d, 0x2d, 0x2d) << paleText << QColor(Qt::blue) << paleText;
    }
    // Unlike the maker line's table test, the palette changes only once the window is on the
    // screen, so each row checks that an open window follows the theme.
    void informationTextReadsOnItsBackground() {
        QFETCH(QColor, button);
        QFETCH(QColor, text);
        QFETCH(QColor, link);
        QFETCH(QColor, expected);
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        WindowFixture w({}, std::nullopt, false);
        InfoForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(InfoForm));
        QPalette pal = before;
        pal.setColor(QPalette::Button, button);
        // Window and button get the same colour, and so do both text roles, so a row has one
        // background and one text colour whichever role the window reads.
        pal.setColor(QPalette::Window, button);
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::ButtonText, text);
        pal.setColor(QPalette::Link, link);
        QApplication::setPalette(pal);
        QPlainTextEdit *memo = InfoForm->ui()->Memo1;
        QTRY_COMPARE(memo->palette().color(QPalette::Text), expected);
        // Measures the colour in use as well, so a row whose expected colour is itself hard to
        // read cannot pass.
        QVERIFY(contrastRatio(memo->palette().color(QPalette::Text), button) >= 4.5);
        InfoForm->hide();
    }

    void informationWindowLayout() {
        WindowFixture w({}, std::nullopt, false);
        Ui::TInfoForm &u = *InfoForm->ui();
        QCOMPARE(InfoForm->windowTitle(), QStringLiteral("General Information"));
        QCOMPARE(InfoForm->size(), QSize(457, 328));
        QCOMPARE(u.Memo1->geometry(), QRect(8, 8, 441, 265));
        QCOMPARE(u.BitBtn1->geometry(), QRect(199, 288, 75, 25));
        QVERIFY(u.BitBtn1->isDefault());
        QVERIFY(u.Memo1->isReadOnly());
        // Spaces count, also those at the ends of lines and in the last line, which consists of
        // nine of them. The split keeps the empty third line, so the memo must have exactly seven
        // lines.
        const QStringList expected{
            QString(43, ' ') + "VORNEMO",
            QString(43, ' ') + "Version " VORNEMO_VERSION,
            "",
            "    Vornemo is a text Editor using ASCII and RichEdit Text, it is ",
            "    designed as an alternative to the Windows NotePad,",
            "    incorporating a toolbar and more functions",
            QString(9, ' ')};
        QCOMPARE(u.Memo1->toPlainText().split('\n'), expected);
        u.Memo1->ensurePolished();
        QCOMPARE(u.Memo1->font().pixelSize(), 13);
        QVERIFY(u.Memo1->font().bold());
        // No palette is set in this test, so navy is right only as long as it reads on the button
        // colour that the desktop supplies.
        QCOMPARE(u.Memo1->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    }
};

// Creates the application object that the widgets need and runs the slots. The include below it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
