// The help viewer's choices that need neither a window nor Assistant
// running: which help collection it finds and what Help on Help asks for.

#include "helpmanual.h"
#include "tools/help/helpviewer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Builds throwaway folder trees out of empty files, gives their paths to a HelpViewer and compares
// the collection path or the command list it answers with. Each data function fills a table, and
// QtTest runs the case of the same name once per row, which reads its values by QFETCH. Every run
// makes its own temporary folder, so the rows share no files and do not depend on their order.
class TestHelpViewer : public QObject {
    Q_OBJECT

private slots:
    void collectionIsFoundBesideTheProgramFirst_data() {
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("prefix"); // <prefix>/share/vornemo/ for <prefix>/bin/vornemo
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("found");
        QTest::newRow("all three") << true << true << true << "program";
        QTest::newRow("installed into a prefix and elsewhere") << false << true << true << "prefix";
        QTest::newRow("installed into a prefix only") << false << true << false << "prefix";
        QTest::newRow("installed only") << false << false << true << "data";
        QTest::newRow("none: the bare name") << false << false << false << "Vornemo.qhc";
    }
    void collectionIsFoundBesideTheProgramFirst() {
        QFETCH(bool, beside);
        QFETCH(bool, prefix);
        QFETCH(bool, installed);
        QFETCH(QString, found);
        QTemporaryDir root;
        QDir(root.path()).mkpath("bin");
        // This folder is never named to the viewer, which has to work it out from the program's
        // folder: from root/bin to root/share/vornemo.
        QDir(root.path()).mkpath("share/vornemo");
        QDir(root.path()).mkpath("data/vornemo");
        // An empty file will do, since only its presence matters here; the temporary QFile creates
        // it and closes it at the end of the statement.
        if (beside)
            QFile(root.filePath("bin/Vornemo.qhc")).open(QIODevice::WriteOnly);
        if (prefix)
            QFile(root.filePath("share/vornemo/Vornemo.qhc")).open(QIODevice::WriteOnly);
        if (installed)
            QFile(root.filePath("data/vornemo/Vornemo.qhc")).open(QIODevice::WriteOnly);
        // The first data folder does not exist, so the row "installed only" passes only when the
        // search goes on to the next one.
        HelpViewer viewer(
            {root.filePath("bin"), {root.filePath("nothing"), root.filePath("data")}, {}, {}});
        // A row names a place, because the temporary path is not known when the table is filled;
        // the text of the last row is no place but the expected answer itself, without a folder.
        const QString expected = found == "program"  ? root.filePath("bin/Vornemo.qhc")
                                 : found == "prefix" ? root.filePath("share/vornemo/Vornemo.qhc")
                                 : found == "data"   ? root.filePath("data/vornemo/Vornemo.qhc")
                                                     : found;
        QCOMPARE(viewer.collectionFile(), expected);
    }

    // A dark desktop gets the pages in dark colours where they are installed, else the light
    // ones; a light desktop always gets the light ones.
    void darkDesktopGetsTheDarkCollection_data() {
        QTest::addColumn<bool>("darkDesktop");
        QTest::addColumn<bool>("darkInstalled");
        QTest::addColumn<QString>("found");
        QTest::newRow("dark desktop") << true << true << "Vornemo-dark.qhc";
        QTest::newRow("dark desktop, no dark pages") << true << false << "Vornemo.qhc";
        QTest::newRow("light desktop") << false << true << "Vornemo.qhc";
    }
    void darkDesktopGetsTheDarkCollection() {
        QFETCH(bool, darkDesktop);
        QFETCH(bool, darkInstalled);
        QFETCH(QString, found);
        QTemporaryDir root;
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("data/vornemo");
        QFile(root.filePath("bin/Vornemo.qhc")).open(QIODevice::WriteOnly);
        if (darkInstalled)
            QFile(root.filePath("data/vornemo/Vornemo-dark.qhc")).open(QIODevice::WriteOnly);
        // The light pages lie beside the program and the dark ones in a data folder, so the first
        // row shows that dark pages farther away win over light ones nearer by.
        HelpViewer viewer({root.filePath("bin"), {root.filePath("data")}, {}, {}, darkDesktop});
        QCOMPARE(QFileInfo(viewer.collectionFile()).fileName(), found);
    }

    void helpOnHelpUsesAssistantsManualWhenInstalled_data() {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("request");
        QTest::newRow("installed") << true << "register ";
        QTest::newRow("missing") << false << "setSource " + manualUrl("usinghelp.html");
    }
    void helpOnHelpUsesAssistantsManualWhenInstalled() {
        QFETCH(bool, manual);
        QFETCH(QString, request);
        QTemporaryDir docs;
        if (manual)
            QFile(docs.filePath("qtassistant.qch")).open(QIODevice::WriteOnly);
        HelpViewer viewer({{}, {}, docs.path(), {}});
        const QStringList commands = viewer.commands(HelpViewer::Request::HelpOnHelp);
        if (manual) {
            // Registering the manual has to come first and showing its page last; the commands
            // between them are not compared.
            QCOMPARE(commands.first(), request + docs.filePath("qtassistant.qch"));
            QVERIFY(commands.last().startsWith("setSource qthelp://org.qt-project.qtassistant."));
        } else {
            QCOMPARE(commands, QStringList{request});
        }
    }
};

QTEST_GUILESS_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
