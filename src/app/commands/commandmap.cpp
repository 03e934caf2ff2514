// The command map: which handler each menu item, tool button, context-menu
// item and key of the window runs, and the Reopen with Encoding submenu.

#include "app/mainform.h"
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
    connect(editor(), &TRichEdit::contextMenuWanted, this,
            [this](const QPoint &pos) { m_ui->PopupMenu1->popup(pos); });
}

void TMainForm::buildReopenMenu() {
    // The items follow the locale's pages as they are when the menu opens.
    connect(m_ui->ReopenWithEncoding, &QMenu::aboutToShow, this, [this] {
        QMenu *menu = m_ui->ReopenWithEncoding;
        menu->clear();
        for (const EncodingChoice &choice : encodingChoices(false)) {
            QAction *item = menu->addAction(choice.caption);
            item->setStatusTip(QStringLiteral("Reopen File as %1")
                                   .arg(QString(choice.caption).remove(QLatin1Char('&'))));
            connect(item, &QAction::triggered, this, [this, choice] {
                runGuarded([this, &choice] { ReopenWithEncodingClick(choice); });
            });
        }
    });
}
