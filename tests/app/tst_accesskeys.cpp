// Every window's access keys: within one dialog, and within one menu, no
// letter belongs to two controls (Alt+letter would reach only the first).

#include "app/windows.h"
#include "scriptedprompts.h"
#include "search/replacealldialog.h"
#include "tools/format/formatdialog.h"
#include "tools/spell/spelldialog.h"
#include "ui_mainform.h"
#include "widgets/pagesetupdialog.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QtTest>

namespace {
// The access key of a text ("&Open" gives O), or none.
QString accessKey(const QString &text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : key.toString().toUpper();
}

// The letters that are taken twice, with the texts that take them.
QStringList doubles(const QList<QPair<QString, QString>> &keyed) {
    QMap<QString, QStringList> byKey;
    for (const auto &[key, text] : keyed)
        if (!key.isEmpty())
            byKey[key] << text;
    QStringList found;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it->size() > 1)
            found << it.key() + QStringLiteral(": ") + it->join(QStringLiteral(", "));
    return found;
}

// Buttons, check boxes and radio buttons, labels that lead to a control,
// and group boxes, not hidden, of one window.
QStringList doublesIn(QWidget *window) {
    QList<QPair<QString, QString>> keyed;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->isHidden())
            continue;
        QString text;
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            text = label->text();
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            text = group->title();
        keyed.append({accessKey(text), text});
    }
    return doubles(keyed);
}

// One menu's items, and each submenu's on its own.
void menuDoubles(QMenu *menu, QStringList &found) {
    emit menu->aboutToShow(); // submenus built when they open
    QList<QPair<QString, QString>> keyed;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        keyed.append({accessKey(action->text()), action->text()});
        if (action->menu())
            menuDoubles(action->menu(), found);
    }
    for (const QString &d : doubles(keyed))
        found << menu->title() + QStringLiteral(" > ") + d;
}
} // namespace

class TestAccessKeys : public QObject {
    Q_OBJECT

private slots:
    void menus() {
        WindowFixture w;
        ScriptedPrompts prompts;
        QStringList found;
        QList<QPair<QString, QString>> bar;
        for (QAction *action : w.main->ui()->MainMenu->actions()) {
            bar.append({accessKey(action->text()), action->text()});
            if (action->menu())
                menuDoubles(action->menu(), found);
        }
        menuDoubles(w.main->ui()->PopupMenu1, found);
        found += doubles(bar);
        QCOMPARE(found, QStringList());
    }

    void dialogs() {
        WindowFixture w;
        ScriptedPrompts prompts;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        PageSetupDialog pageSetup(printer, {2000, 2000, 2000, 2000}, MeasureUnit::Millimeters);
        TReplaceAllDialog replaceAll;
        TFormatDialog format;
        TSpellDialog spell;
        const QList<QWidget *> windows{SearchDialog, FindReplace, AboutBox, InfoForm,
                                       &pageSetup,   &replaceAll, &format,  &spell};
        for (QWidget *window : windows)
            QVERIFY2(doublesIn(window).isEmpty(),
                     qPrintable(window->windowTitle() + QStringLiteral(": ") +
                                doublesIn(window).join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestAccessKeys)
#include "tst_accesskeys.moc"
