// Start-up, activation, status bar, close query and the command map.

#include "activationblocker.h"
#include "base/datetimetext.h"
#include "filebytes.h"
#include "modalscript.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "ui_zusatz.h"
#include "widgets/activation.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

class TestApp : public QObject {
    Q_OBJECT

private:
    int activations = 0;
    QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(9, 7));

private slots:
    void init() {
        currentClock() = [this] { return now; };
    }

    void errorBoxText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("quote") << "Invalid data type for 'Width'"
                               << "Invalid data type for 'Width'";
        QTest::newRow("letter") << "Cannot open file x"
                                << "Cannot open file x.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("digit sorts after") << "Error 5"
                                           << "Error 5.";
        QTest::newRow("bang sorts before") << "Oops!"
                                           << "Oops!";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorBoxText() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(::errorBoxText(text), shown);
    }

    void firstStartUsesDefaultsCentredAndCreatesTheStore() {
        WindowFixture w;
        QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
        QCOMPARE(w.main->size(), QSize(600, 400));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(w.main->frameGeometry().left(), qMax(0, (screen.width() - 600) / 2));
        QCOMPARE(w.main->frameGeometry().top(), qMax(0, (screen.height() - 400) / 2));
        QVERIFY(!w.main->ui()->ToolBar->isVisible());
        QVERIFY(w.storeText().contains("[HKEY_CURRENT_USER\\vornemo]"));
        QVERIFY(!w.storeText().contains("Position"));
        QCOMPARE(w.main->statusPanelText(2), dateTimeText(now, QLocale::system()));
        QVERIFY(w.main->statusPanelText(0).isEmpty());
        QVERIFY(w.main->statusPanelText(1).isEmpty());
        QCOMPARE(w.main->FExtensions, QStringLiteral("*.txt;*.c;*.cpp;*.h;*.pas;*.bat"));
        QVERIFY(w.editor()->hasFocus());
    }

    void storedSizeIsUsedButNotStoredPosition() {
        WindowFixture w(regFile("[HKEY_CURRENT_USER\\vornemo\\Position]\r\n\"Width\"=\"700\"\r\n"
                                "\"Height\"=\"450\"\r\n\"Top\"=\"10\"\r\n\"Left\"=\"10\"\r\n"));
        QCOMPARE(w.main->size(), QSize(700, 450));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCOMPARE(w.main->frameGeometry().topLeft(),
                 QPoint(qMax(0, (screen.width() - 700) / 2), qMax(0, (screen.height() - 450) / 2)));
    }

    void sizeLargerThanTheScreenStartsAtTheCorner() {
        WindowFixture w(regFile("[HKEY_CURRENT_USER\\vornemo\\Position]\r\n\"Width\"=\"5000\"\r\n"
                                "\"Height\"=\"4000\"\r\n"));
        QCOMPARE(w.main->frameGeometry().topLeft(), QPoint(0, 0));
        // Shrunk to the screen, frame and all.
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(
            w.main->frameGeometry()));
    }

    void nonTextSizeStopsFormCreateWithTheError() {
        ScriptedPrompts prompts;
        const QByteArray store = regFile("[HKEY_CURRENT_USER\\vornemo\\Position]\r\n"
                                         "\"Width\"=dword:00000320\r\n\"Height\"=\"500\"\r\n");
        WindowFixture w(store);
        QCOMPARE(prompts.errors, QStringList{"Invalid data type for 'Width'"});
        // The remaining steps were skipped: the design size stays.
        QCOMPARE(w.main->size(), QSize(778, 530));
        QCOMPARE(w.storeText(), store);
    }

    void closeQueryWritesThePositionInOrder() {
        WindowFixture w;
        w.main->resize(640, 420);
        bool canClose = false;
        w.main->FormCloseQuery(canClose);
        QVERIFY(canClose);
        const QByteArray text = w.storeText();
        const qsizetype width = text.indexOf("\"Width\"=\"640\"");
        const qsizetype height = text.indexOf("\"Height\"=\"420\"");
        const qsizetype top = text.indexOf("\"Top\"=");
        const qsizetype left = text.indexOf("\"Left\"=");
        QVERIFY(width > 0 && width < height && height < top && top < left);
        // The next start takes the stored size.
        const QByteArray stored = w.storeText();
        w.main.reset();
        WindowFixture again(stored);
        QCOMPARE(again.main->size(), QSize(640, 420));
    }

    // The document is saved or given up by then: the failed write is
    // reported once and the window closes.
    void closeWhileTheStoreCannotBeWrittenReportsOnceAndCloses() {
        ScriptedPrompts prompts;
        WindowFixture w;
        // The store's folder is now below a plain file: nothing can be created.
        QFile blocker(w.configDir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CONFIG_HOME", blocker.fileName().toLocal8Bit());
        QVERIFY(w.main->close());
        QVERIFY(!w.main->isVisible());
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY(prompts.errors.first().startsWith("Failed to create key Position"));
    }

    void commandLineFileIsLoadedAtFirstActivation() {
        QTemporaryDir dir;
        const QString path = dir.filePath("letter one.txt");
        writeFile(path, "Dear friend,\r\nhello.\r\n");
        WindowFixture w({}, path);
        QCOMPARE(w.main->windowTitle(), path);
        QVERIFY(w.editor()->text().startsWith("Dear friend,"));
        QVERIFY(!w.editor()->isModified());
    }

    // A window that is shown but never activated still gets its file, its
    // text unmodified; the first activation later keeps the text and moves
    // the caret to the start, as every activation does.
    void commandLineFileIsLoadedWhenShownWithoutActivation() {
        QTemporaryDir dir;
        const QString path = dir.filePath("letter.txt");
        writeFile(path, "Dear friend,\r\nhello.\r\n");
        WindowFixture w({}, path, false);
        ActivationBlocker blocker(w.main.get());
        w.main->showFirst();
        QTRY_COMPARE(w.main->windowTitle(), path);
        QVERIFY(w.main->openingDone());
        QVERIFY(w.editor()->text().startsWith("Dear friend,"));
        QVERIFY(!w.editor()->isModified());
        w.editor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 8L);
        QVERIFY(blocker.release());
        QTRY_COMPARE(w.editor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0L);
        QVERIFY(w.editor()->text().startsWith("Dear friend,"));
        QCOMPARE(w.main->windowTitle(), path);
    }

    void missingCommandLineFileIsReported_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("missing") << false;
        QTest::newRow("folder") << true;
    }
    void missingCommandLineFileIsReported() {
        QFETCH(bool, folder);
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString path = folder ? dir.path() : dir.filePath("nothing.txt");
        WindowFixture w({}, path);
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("File \"%1\" Not found!").arg(path) +
                                               (folder ? "\nIs a directory" : "")});
        QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
    }

    void activationRunsOnlyWhenTheFocusComesBackFromAModelessWindow() {
        WindowFixture w;
        QObject::connect(w.main->activation(), &ActivationTracker::mainWindowActivated, this,
                         [this] { ++activations; });
        activations = 0;
        w.editor()->setText("some text here");
        w.editor()->setCursorPosition(0, 5);
        w.editor()->setModified(true);

        // A modal box that held the focus, closed, does not activate.
        {
            ModalScript<QMessageBox> box([](QMessageBox *b) { b->close(); });
            QMessageBox::information(w.main.get(), "x", "y");
        }
        w.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
        QCOMPARE(activations, 0);
        int line = -1, index = -1;
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(index, 5);

        // The information window takes the focus, then the main window gets it back.
        now = now.addSecs(120);
        InfoForm->show();
        InfoForm->activateWindow();
        QTRY_COMPARE(w.main->activation()->record(), static_cast<QWidget *>(InfoForm));
        w.main->activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return activations == 1; }));
        QCOMPARE(w.main->statusPanelText(2), dateTimeText(now, QLocale::system()));
        w.editor()->getCursorPosition(&line, &index);
        QCOMPARE(index, 0);
        // Later activations keep the user's edits and the modified flag.
        QVERIFY(w.editor()->isModified());
        QCOMPARE(w.editor()->text(), QStringLiteral("some text here"));

        // Hiding the information window while it has the focus activates again.
        InfoForm->show();
        InfoForm->activateWindow();
        QTRY_COMPARE(w.main->activation()->record(), static_cast<QWidget *>(InfoForm));
        QCOMPARE(activations, 1);
        InfoForm->ui()->BitBtn1->click();
        QVERIFY(QTest::qWaitFor([&] { return activations == 2; }));
    }

    void menuShortcutsBeatTheEditorsOwnKeys() {
        WindowFixture w;
        w.editor()->setText("alpha beta");
        w.editor()->setCursorPosition(0, 0);
        // Ctrl+Del deletes the selection only: with none, nothing.
        QTest::keyClick(w.editor(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.editor()->text(), QStringLiteral("alpha beta"));
        w.editor()->setSelection(0, 0, 0, 5);
        QTest::keyClick(w.editor(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.editor()->text(), QStringLiteral(" beta"));
        // Ctrl+C runs the menu's Copy, not the Editor's own binding; a plain
        // text control's line commands are gone.
        w.editor()->setSelection(0, 1, 0, 5);
        QApplication::clipboard()->clear();
        QSignalSpy copy(w.main->ui()->CopyItem, &QAction::triggered);
        QTest::keyClick(w.editor(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(copy.size(), 1);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("beta"));
        QTest::keyClick(w.editor(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w.editor()->text(), QStringLiteral(" beta"));
        // AltGr characters are typed and the focus stays in the Editor.
        w.editor()->setCursorPosition(0, 0);
        QTest::keyClick(w.editor(), '@', Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(w.editor()->text(), QStringLiteral("@ beta"));
        QVERIFY(w.editor()->hasFocus());
    }

    // A desktop with a large font: the date stays whole in its panel.
    void statusPanelsWidenForTheirText() {
        const QFont before = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        QFont large = before;
        large.setPixelSize(22);
        QApplication::setFont(large);
        WindowFixture w;
        auto *date = w.main->findChild<QLabel *>(QStringLiteral("StatusPanel2"));
        QVERIFY(!date->text().isEmpty());
        const int textWidth = date->fontMetrics().horizontalAdvance(date->text());
        QVERIFY2(date->contentsRect().width() >= textWidth,
                 qPrintable(QStringLiteral("%1 px for %2 px of text")
                                .arg(date->contentsRect().width())
                                .arg(textWidth)));
    }

    // A hint longer than the panel at the window's first size is whole in
    // the panel's tool tip, and whole in the panel of a wide window. Pointing
    // at the status bar to read the tip keeps the hint.
    void longHintsAreWholeInTheToolTipAndAWideWindow() {
        WindowFixture w;
        auto *panel = w.main->findChild<QLabel *>(QStringLiteral("StatusPanel3"));
        const QString hint = QStringLiteral("Convert Selected Text to Upper Case");
        w.main->ui()->Grossbuchstaben->showStatusText(w.main.get());
        QCOMPARE(w.main->statusPanelText(3), hint);
        QCOMPARE(panel->toolTip(), hint);
        const auto whole = [panel] {
            return panel->contentsRect().width() >=
                   panel->fontMetrics().horizontalAdvance(panel->text());
        };
        w.main->resize(500, 400);
        QTRY_VERIFY(!whole());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(panel, &enter);
        QCOMPARE(w.main->statusPanelText(3), hint);
        w.main->resize(1400, 500);
        QTRY_VERIFY(whole());
        // The tip follows the hint; no hint, no tip.
        QApplication::sendEvent(w.editor()->viewport(), &enter);
        QCOMPARE(w.main->statusPanelText(3), QString());
        QCOMPARE(panel->toolTip(), QString());
    }

    void hintsGoToTheLastStatusPanel() {
        WindowFixture w;
        w.main->ui()->FileNewItem->showStatusText(w.main.get());
        QCOMPARE(w.main->statusPanelText(3), QStringLiteral("New File"));
        w.main->ui()->NewBtn->showStatusText(w.main.get());
        QCOMPARE(w.main->statusPanelText(3), QStringLiteral("Open a New File"));
        QStatusTipEvent none{QString()};
        QApplication::sendEvent(w.main.get(), &none);
        QCOMPARE(w.main->statusPanelText(3), QString());
    }

    // Typing marks nothing: no star in the caption, no line or column in
    // the first two panels; only the save question knows of the change.
    void typingLeavesTheCaptionAndFirstPanelsAlone() {
        WindowFixture w;
        QTest::keyClicks(w.editor(), QStringLiteral("typed"));
        QTest::mouseMove(w.editor(), QPoint(20, 20));
        QCOMPARE(w.editor()->text(), QStringLiteral("typed"));
        QVERIFY(w.editor()->isModified());
        QCOMPARE(w.main->windowTitle(), QStringLiteral("Untitled - Vornemo"));
        QVERIFY(w.main->statusPanelText(0).isEmpty());
        QVERIFY(w.main->statusPanelText(1).isEmpty());
    }

    void toolButtonsDoWhatTheirHintsSay() {
        WindowFixture w;
        auto &u = *w.main->ui();
        QCOMPARE(u.CutClipboardBtn->statusTip(), QStringLiteral("Copy Selected to Clipboard"));
        QCOMPARE(u.ClipboareBtn->statusTip(), QStringLiteral("Paste From Clipboard"));
        w.editor()->setText("one two");
        u.SelectAllBtn->trigger();
        QVERIFY(w.editor()->hasSelectedText());
        u.ToolButton3->trigger();
        QVERIFY(w.editor()->text().isEmpty());
        u.ToolButton5->trigger(); // redo of nothing: the text stays
        QVERIFY(w.editor()->text().isEmpty());
        u.UndoBtn->trigger();
        QCOMPARE(w.editor()->text(), QStringLiteral("one two"));
        u.ToolButton5->trigger();
        QVERIFY(w.editor()->text().isEmpty());
    }

    void tabWidthSubmenuChecksTheStoredWidthEachTimeItOpens() {
        WindowFixture w(regFile("[HKEY_CURRENT_USER\\vornemo\\TabWidth]\r\n@=\"6\"\r\n"));
        auto &u = *w.main->ui();
        QVERIFY(!u.Tab6->isChecked());
        emit u.Tabulator->aboutToShow();
        QVERIFY(u.Tab6->isChecked());
        u.Tab3->trigger();
        QVERIFY(u.Tab3->isChecked() && !u.Tab6->isChecked());
        QVERIFY(w.storeText().contains("[HKEY_CURRENT_USER\\vornemo\\TabWidth]"));
        u.Tab6->setChecked(true);
        emit u.Tabulator->aboutToShow();
        QVERIFY(u.Tab3->isChecked());
    }

    // Every picture of the program reads at scale 1 as well as its doubled copy does: a
    // picture that does not read leaves its button or menu item blank at scale 1 only.
    void everyPictureReadsAtEachScale() {
        WindowFixture w({}, std::nullopt, false);
        int pictures = 0;
        QDirIterator it(QStringLiteral(":/"), {QStringLiteral("*.xpm")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1Char('@')))
                continue;
            QImageReader reader(path);
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
            const QString doubled = path.left(path.size() - 4) + QStringLiteral("@2x.xpm");
            if (QFile::exists(doubled))
                QCOMPARE(QImage(doubled).size(), image.size() * 2);
            ++pictures;
        }
        QVERIFY(pictures > 30);
    }

    void layoutMatchesTheDesign() {
        WindowFixture w;
        auto &u = *w.main->ui();
        QStringList menus;
        for (QAction *a : u.MainMenu->actions())
            menus << a->text();
        QCOMPARE(menus, QStringList({"&File", "&Edit", "&Search", "&Tools", "Format", "&Help"}));
        QCOMPARE(u.FileExitItem->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
        QCOMPARE(u.Clear->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
        QCOMPARE(u.Again->shortcut(), QKeySequence(Qt::Key_F3));
        QStringList popup;
        for (QAction *a : u.PopupMenu1->actions())
            popup << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(popup,
                 QStringList({"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"}));
        // Each item shows the picture of its twin in the Edit menu.
        const QList<QAction *> twins = u.Edit1->actions();
        QCOMPARE(twins.size(), u.PopupMenu1->actions().size());
        for (int i = 0; i < twins.size(); ++i) {
            const QAction *item = u.PopupMenu1->actions()[i];
            if (item->isSeparator())
                continue;
            QVERIFY2(!item->icon().isNull(), qPrintable(item->text()));
            QCOMPARE(item->icon().pixmap(16).toImage(), twins[i]->icon().pixmap(16).toImage());
        }
        QList<int> widths;
        for (int i = 0; i < 4; ++i)
            widths << w.main->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i))->width();
        QCOMPARE(widths.mid(0, 2), QList<int>({100, 100}));
        // The date panel is 150 pixels wide, wider only when its text needs
        // it; the room the text takes is measured in the font it is drawn in.
        const auto *date = w.main->findChild<QLabel *>(QStringLiteral("StatusPanel2"));
        const int textWidth =
            QFontMetrics(QApplication::font(date)).horizontalAdvance(date->text());
        // Room for the frame and the indent of a framed label on top.
        const int slack = 16;
        if (textWidth + slack <= 150) {
            QCOMPARE(widths[2], 150);
        } else {
            QVERIFY2(widths[2] >= textWidth && widths[2] <= textWidth + slack,
                     qPrintable(
                         QStringLiteral("%1 px for %2 px of text").arg(widths[2]).arg(textWidth)));
        }
        // The hint panel takes the rest of the bar, up to the size grip.
        w.main->resize(1400, 500);
        const auto *hints = w.main->findChild<QLabel *>(QStringLiteral("StatusPanel3"));
        QTRY_VERIFY(hints->width() > 750);
        QVERIFY2(hints->geometry().right() >= w.main->statusBar()->width() - 40,
                 qPrintable(QStringLiteral("ends at %1 of %2")
                                .arg(hints->geometry().right())
                                .arg(w.main->statusBar()->width())));
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
