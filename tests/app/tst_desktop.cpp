// What the desktop hands the program: a file dropped from the file manager,
// and the names screen readers speak.

#include "app/commandline.h"
#include "filebytes.h"
#include "scriptedprompts.h"
#include "ui_mainform.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QtTest>

class TestDesktop : public QObject {
    Q_OBJECT

private slots:
    void droppedFileOpensAfterTheSaveQuestion() {
        QTemporaryDir dir;
        const QString path = dir.filePath("dropped.txt");
        writeFile(path, "from the file manager\r\n");

        ScriptedPrompts prompts;
        WindowFixture w;
        w.editor()->setText("unsaved");
        w.editor()->setModified(true);
        auto drop = [&] {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(w.editor()->viewport(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(w.editor()->viewport(), &event);
            QCoreApplication::processEvents();
        };
        // Escape in the question abandons the drop: nothing changes.
        prompts.answers.enqueue(Prompts::Answer::Dismissed);
        drop();
        QCOMPARE(prompts.questions.size(), 1);
        QCOMPARE(w.editor()->text(), QStringLiteral("unsaved"));
        // "No" discards the edits and opens the dropped file.
        prompts.answers.enqueue(Prompts::Answer::No);
        drop();
        QCOMPARE(w.main->windowTitle(), path);
        QVERIFY(w.editor()->text().startsWith("from the file manager"));
        QVERIFY(!w.editor()->isModified());
    }

    // Without an assistive technology the Editor reports no text changes
    // (reporting them costs time in proportion to the document's size); once
    // one listens, its text and its edits are there.
    void editorTextReachesScreenReadersOnlyWhenOneListens() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        e->setText(QStringLiteral("first line\nsecond"));
        auto restore = qScopeGuard([] { QAccessible::setActive(false); });
        // Scintilla's change notifications carry the edits to its accessibility.
        QSignalSpy notified(e, &QsciScintillaBase::SCN_MODIFIED);
        const auto typeAtStart = [e](const QString &text) {
            e->setCursorPosition(0, 0);
            QTest::keyClicks(e, text);
        };

        QAccessibleInterface *quiet = QAccessible::queryAccessibleInterface(e);
        QCOMPARE(quiet->role(), QAccessible::EditableText);
        QCOMPARE(quiet->text(QAccessible::Name), QStringLiteral("Document text"));
        QVERIFY(!quiet->textInterface());
        QSignalSpy changes(e, &QsciScintilla::textChanged);
        typeAtStart(QStringLiteral("a"));
        QTRY_VERIFY(!changes.isEmpty()); // the change signal stays
        // Only the notices before a change come (the journal hears them);
        // those after it, which the accessibility code counts characters
        // for, do not.
        const int afterChange =
            QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT;
        for (const QList<QVariant> &notice : std::as_const(notified))
            QVERIFY(!(notice.at(1).toInt() & afterChange));
        notified.clear();

        QAccessible::setActive(true);
        QAccessibleInterface *full = QAccessible::queryAccessibleInterface(e);
        QVERIFY(full->textInterface());
        QCOMPARE(full->text(QAccessible::Name), QStringLiteral("Document text"));
        QCOMPARE(full->textInterface()->text(0, 6), QStringLiteral("afirst"));
        typeAtStart(QStringLiteral("b"));
        QVERIFY(!notified.isEmpty());

        QAccessible::setActive(false);
        QVERIFY(!QAccessible::queryAccessibleInterface(e)->textInterface());
        QCOMPARE(e->text(), QStringLiteral("bafirst line\nsecond"));
    }

    // A screen reader speaks in characters, the Editor keeps bytes: every
    // offset it is told or given is the same character, on any line, in a
    // text of several scripts with CR LF line breaks. Its character extents
    // are those of the character under them, at the zoom shown.
    void screenReaderOffsetsAreCharactersOnEveryLine() {
        WindowFixture w;
        TRichEdit *e = w.editor();
        const QString text =
            QStringLiteral("Gr\u00fc\u00dfe\r\n\u043f\u0440\u0438\u0432\u0435\u0442"
                           " \u20ac\r\n\u05e9\u05dc\u05d5\u05dd\r\nend");
        e->setText(text);
        auto restore = qScopeGuard([] { QAccessible::setActive(false); });
        QAccessible::setActive(true);
        QAccessibleTextInterface *reader =
            QAccessible::queryAccessibleInterface(e)->textInterface();
        QVERIFY(reader);
        const QList<uint> characters = text.toUcs4();
        QCOMPARE(reader->characterCount(), characters.size());
        for (int offset = 0; offset <= characters.size(); ++offset) {
            const QByteArray before =
                QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                                  offset)
                    .toUtf8();
            reader->setCursorPosition(offset);
            QCOMPARE(e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), long(before.size()));
            QCOMPARE(reader->cursorPosition(), offset);
            if (offset < characters.size())
                QCOMPARE(
                    reader->text(offset, offset + 1),
                    QString::fromUcs4(reinterpret_cast<const char32_t *>(&characters[offset]), 1));
        }
        // The count of characters runs from the start of a line, not of
        // the text: Scintilla's index of lines in characters is in use.
        QVERIFY(e->SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX) &
                QsciScintillaBase::SC_LINECHARACTERINDEX_UTF32);

        const int secondLine = text.indexOf(QLatin1Char('\n')) + 1; // all of the BMP
        const QRect first = reader->characterRect(0);
        const QRect below = reader->characterRect(secondLine + 1);
        QVERIFY2(below.top() >= first.bottom() && below.left() > first.left(),
                 qPrintable(QStringLiteral("%1,%2 then %3,%4")
                                .arg(first.x())
                                .arg(first.y())
                                .arg(below.x())
                                .arg(below.y())));
        QCOMPARE(reader->characterRect(1).left(), first.right() + 1);
        e->zoomIn(6);
        const QRect zoomed = reader->characterRect(0);
        QVERIFY(zoomed.width() > first.width() && zoomed.height() > first.height());
    }

    void everyControlHasAnAccessibleName() {
        WindowFixture w;
        w.main->ui()->ToolBar->show();
        QStringList unnamed;
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *top : windows) {
            for (QWidget *widget : top->findChildren<QWidget *>()) {
                const bool control = qobject_cast<QAbstractButton *>(widget) ||
                                     qobject_cast<QLineEdit *>(widget) ||
                                     qobject_cast<QComboBox *>(widget) ||
                                     qobject_cast<QPlainTextEdit *>(widget) || widget == w.editor();
                if (!control || widget->objectName().startsWith("qt_"))
                    continue;
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
                if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed << top->objectName() + "/" + widget->objectName() + " (" +
                                   widget->metaObject()->className() + ")";
            }
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        for (QAction *action : w.main->findChildren<QAction *>()) {
            if (!action->isSeparator() && !action->menu() &&
                action->property("separatorWidth").isNull())
                QVERIFY2(!action->text().remove('&').trimmed().isEmpty(),
                         qPrintable(action->objectName()));
        }
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
