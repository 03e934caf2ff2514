// The command map: which handler each menu item, tool button, context-menu
// item and key of the window runs, and the Reopen with Encoding submenu.

#include "app/mainform.h"
#include "base/nativepath.h"
#include "document/codepage.h"
#include "ui_mainform.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

#include <QMenu>

#include <algorithm>

namespace {
using Handler = void (TMainForm::*)();
struct Command {
    const char *action; // the action's object name
    Handler handler;
};

// Menu items, then tool buttons, then the keys and the context menu.
const Command Commands[] = {
    {"FileNewItem", &TMainForm::FileNewItemClick},
    {"FileOpenItem", &TMainForm::FileOpenItemClick},
    {"FileReloadItem", &TMainForm::FileReloadItemClick},
    {"FileSaveAsItem", &TMainForm::FileSaveAsItemClick},
    {"ReadLogfile1", &TMainForm::ReadLogfile1Click},
    {"Drucken", &TMainForm::DruckenClick},
    {"PrintPreview", &TMainForm::PrintPreviewClick},
    {"FileExitItem", &TMainForm::FileExitItemClick},
    {"Undo", &TMainForm::UndoClick},
    {"CutItem", &TMainForm::CutItemClick},
    {"CopyItem", &TMainForm::CopyItemClick},
    {"PasteItem", &TMainForm::PasteItemClick},
    {"Clear", &TMainForm::ClearClick},
    {"SelectAll", &TMainForm::SelectAllClick},
    {"Find", &TMainForm::FindClick},
    {"Again", &TMainForm::AgainClick},
    {"FindPrevious", &TMainForm::FindPreviousClick},
    {"Replace", &TMainForm::ReplaceClick},
    {"ReplaceAll", &TMainForm::ReplaceAllClick},
    {"GoToLine", &TMainForm::GoToLineClick},
    {"HighlightAll", &TMainForm::HighlightAllClick},
    {"Grossbuchstaben", &TMainForm::GrossbuchstabenClick},
    {"Kleinbuchstaben", &TMainForm::KleinbuchstabenClick},
    {"Fmt1", &TMainForm::Fmt1Click},
    {"ANSI", &TMainForm::ANSIClick},
    {"OEM", &TMainForm::OEMClick},
    {"Font", &TMainForm::FontClick},
    {"Color", &TMainForm::ColorClick},
    {"Tab2", &TMainForm::Tab2Click},
    {"Tab3", &TMainForm::Tab3Click},
    {"Tab4", &TMainForm::Tab4Click},
    {"Tab6", &TMainForm::Tab6Click},
    {"Tab8", &TMainForm::Tab8Click},
    {"Backup", &TMainForm::BackupClick},
    {"Umbruch", &TMainForm::UmbruchClick},
    {"Werkzeugleiste", &TMainForm::WerkzeugleisteClick},
    {"Dateierweiterungen", &TMainForm::DateierweiterungenClick},
    {"Contents", &TMainForm::HelpAboutItemClick},
    {"KeyWord", &TMainForm::KeyWordClick},
    {"HH", &TMainForm::HHClick},
    {"Information1", &TMainForm::Information1Click},
    // Tool buttons do what their glyph and hint say.
    // Deliberate: OpenBtn shows the disk and "Save to File" and runs Save As; SaveBtn shows
    // the printer and prints. The object names stay as the form has them.
    {"NewBtn", &TMainForm::FileNewItemClick},
    {"FOpenBtn", &TMainForm::FileOpenItemClick},
    {"OpenBtn", &TMainForm::FileSaveAsItemClick},
    {"SaveBtn", &TMainForm::DruckenClick},
    {"CutBtn", &TMainForm::CutItemClick},
    {"CutClipboardBtn", &TMainForm::CopyItemClick},
    {"ClipboareBtn", &TMainForm::PasteItemClick},
    {"ToolButton3", &TMainForm::ClearClick},
    {"SelectAllBtn", &TMainForm::SelectAllClick},
    {"UndoBtn", &TMainForm::UndoClick},
    {"ToolButton5", &TMainForm::RedoClick},
    {"FindBtn", &TMainForm::FindClick},
    {"ReplaceBtn", &TMainForm::ReplaceClick},
    {"FormatBtn", &TMainForm::FormatBtnClick},
    {"CheckBtn", &TMainForm::CheckBtnClick},
    {"HelpBtn", &TMainForm::HelpBtnClick},
    {"ExitBtn", &TMainForm::FileExitItemClick},
    // Keys of the tool bar's spelling controls.
    {"SpellCheckKey", &TMainForm::CheckBtnClick},
    {"DictionaryKey", &TMainForm::DictionaryKeyClick},
    // Keys other desktop programs have, beside the menu items' own.
    {"HelpKey", &TMainForm::HelpAboutItemClick},
    {"ExitKey", &TMainForm::FileExitItemClick},
    // Context menu.
    {"Undo1", &TMainForm::UndoClick},
    {"Cut1", &TMainForm::CutItemClick},
    {"copy1", &TMainForm::CopyItemClick},
    {"Paste1", &TMainForm::PasteItemClick},
    {"Delete1", &TMainForm::ClearClick},
    {"SelectAll1", &TMainForm::SelectAllClick},
};

// Commands that start another program or open files besides the file
// dialogs, which check for themselves.
const Handler OpensFiles[] = {
    &TMainForm::ReadLogfile1Click, &TMainForm::DruckenClick, &TMainForm::HelpAboutItemClick,
    &TMainForm::KeyWordClick,      &TMainForm::HHClick,      &TMainForm::HelpBtnClick,
    &TMainForm::FormatBtnClick,    &TMainForm::CheckBtnClick};
} // namespace

QAction *TMainForm::keyCommand(const QString &name, const QString &text, const QKeySequence &key) {
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(key);
    addAction(action);
    return action;
}

void TMainForm::bindCommands() {
    Ui::TMainForm &u = *m_ui;
    // Keys without a menu item: they sit on the window itself, so that they
    // work while the tool bar with their controls is hidden. A screen reader
    // names them as it names those controls.
    keyCommand(QStringLiteral("SpellCheckKey"), u.CheckBtn->text(), Qt::Key_F7);
    keyCommand(QStringLiteral("DictionaryKey"), u.SpellLanguageComboBox1->toolTip(),
               Qt::CTRL | Qt::SHIFT | Qt::Key_L);
    // F1 for the help's contents and Ctrl+Q for Exit, as elsewhere on the
    // desktop; the menu items keep showing the program's own keys.
    keyCommand(QStringLiteral("HelpKey"), u.Contents->text(), Qt::Key_F1);
    keyCommand(QStringLiteral("ExitKey"), u.FileExitItem->text(), Qt::CTRL | Qt::Key_Q);
    QList<QKeySequence> shortcuts;
    for (const auto &[name, handler] : Commands) {
        QAction *action = findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            qFatal("The command map names no action of the window: %s", name);
        const bool needsFiles = std::find(std::begin(OpensFiles), std::end(OpensFiles), handler) !=
                                std::end(OpensFiles);
        connect(action, &QAction::triggered, this, [this, handler = handler, needsFiles] {
            if (needsFiles && !fileHandlesLeft())
                return;
            runGuarded([this, handler] { (this->*handler)(); });
        });
        // Shortcuts work wherever the focus is in the window, menu closed.
        action->setShortcutContext(Qt::WindowShortcut);
        shortcuts.append(action->shortcut());
    }
    editor()->releaseShortcuts(shortcuts);
    connect(u.Tabulator, &QMenu::aboutToShow, this,
            [this] { runGuarded([this] { TabulatorClick(); }); });
    buildReopenMenu();
    buildRecentMenu();
    connect(editor(), &TRichEdit::contextMenuWanted, this,
            [this](const QPoint &pos) { m_ui->PopupMenu1->popup(pos); });
}

void TMainForm::buildRecentMenu() {
    connect(m_ui->RecentFiles, &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_ui->RecentFiles;
        menu->clear();
        const QList<QString> files = m_recentFiles.files();
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString &path = files[i];
            // 1 to 9 and 0 for the tenth as access keys; the path's own & shown as it is.
            const QString shown = displayPath(path);
            QAction *item = menu->addAction(QStringLiteral("&%1 %2").arg(
                QString::number((i + 1) % 10),
                QString(shown).replace(QLatin1Char('&'), QLatin1String("&&"))));
            item->setObjectName(QStringLiteral("RecentFile%1").arg(i + 1));
            // A file that is gone, or no longer a file, cannot be opened.
            const bool there = fileStatus(path).regular;
            item->setEnabled(there);
            item->setStatusTip(there ? QStringLiteral("Open %1").arg(shown)
                                     : QStringLiteral("%1 is no longer on disk").arg(shown));
            connect(item, &QAction::triggered, this, [this, path] {
                if (fileHandlesLeft())
                    runGuarded([this, &path] { RecentFileClick(path); });
            });
        }
        if (files.isEmpty())
            menu->addAction(QStringLiteral("No recent Files"))->setEnabled(false);
        menu->addSeparator();
        QAction *clear = menu->addAction(QStringLiteral("Clear List"));
        clear->setObjectName(QStringLiteral("RecentFilesClear"));
        clear->setStatusTip(QStringLiteral("Forget the recently used Files"));
        clear->setEnabled(!files.isEmpty());
        connect(clear, &QAction::triggered, this,
                [this] { runGuarded([this] { ClearRecentFilesClick(); }); });
    });
}

void TMainForm::buildReopenMenu() {
    // The items follow the locale's pages as they are when the menu opens.
    connect(m_ui->ReopenWithEncoding, &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_ui->ReopenWithEncoding;
        menu->clear();
        const QList<EncodingChoice> choices = encodingChoices(false);
        // The document's own encoding is ticked.
        const qsizetype current = choiceOf(choices, documentFormat(), legacyAnsiCodePage().name());
        for (qsizetype i = 0; i < choices.size(); ++i) {
            const EncodingChoice &choice = choices[i];
            QAction *item = menu->addAction(choice.caption);
            item->setCheckable(true);
            item->setChecked(i == current);
            item->setStatusTip(QStringLiteral("Reopen File as %1")
                                   .arg(QString(choice.caption).remove(QLatin1Char('&'))));
            connect(item, &QAction::triggered, this, [this, choice] {
                runGuarded([this, &choice] { ReopenWithEncodingClick(choice); });
            });
        }
    });
}
