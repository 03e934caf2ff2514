#include "app/mainform.h"

#include "base/appinfo.h"
#include "base/datetimetext.h"
#include "base/platformerror.h"
#include "base/statefolder.h"
#include "settings/settings.h"
#include "tools/format/format.h"
#include "tools/log/logfile.h"
#include "tools/spell/spellchecker.h"
#include "tools/spell/spelllanguagecombobox.h"
#include "ui_mainform.h"
#include "widgets/activation.h"
#include "widgets/editorjournal.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"
#include "widgets/toolbar.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QWindow>

#include <algorithm>

TMainForm *MainForm = nullptr;

namespace {

// A stored size may be larger than the screen, but not without bound: the
// window system cuts an absurd one at its own limit and that would be
// stored back. Twice the desktop is room enough.
int windowExtent(int stored, int desktopExtent) { return qMin(stored, 2 * qMax(desktopExtent, 1)); }

// The fixed panels widen when the desktop's font needs more room than their
// width, instead of cutting the text off; they never shrink, so the date does
// not make the bar jitter from minute to minute.
void setFixedPanelText(QLabel *panel, const QString &text) {
    panel->setText(text);
    if (panel->sizeHint().width() > panel->minimumWidth())
        panel->setFixedWidth(panel->sizeHint().width());
}

// Qt announces a hint only when the mouse enters a control that has one.
// Entering any other control of the window makes the nearest enclosing
// control's hint current, or none: over the Editor the panel empties, also
// after a dialog closed with its own control's hint showing. The status bar
// itself leaves the hint as it is.
class HintFollower : public QObject {
public:
    explicit HintFollower(TMainForm *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Enter || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != m_window || !widget->statusTip().isEmpty())
            return false;
        // Pointing at the status bar keeps its hint, so that the panel's
        // tool tip can show a hint that is cut off.
        if (m_window->statusBar()->isAncestorOf(widget) || widget == m_window->statusBar())
            return false;
        QString hint;
        for (QWidget *w = widget->parentWidget(); w && w != m_window && hint.isEmpty();
             w = w->parentWidget())
            hint = w->statusTip();
        QStatusTipEvent tip(hint);
        QCoreApplication::sendEvent(m_window, &tip);
        return false;
    }

private:
    TMainForm *m_window;
};

// A menu's hint belongs to the item that opens it, where the menu bar and
// the parent menu look for it.
void giveMenuHintsToItems(const QList<QAction *> &actions) {
    for (QAction *action : actions) {
        if (QMenu *menu = action->menu()) {
            action->setStatusTip(menu->statusTip());
            giveMenuHintsToItems(menu->actions());
        }
    }
}
} // namespace

TMainForm::TMainForm(std::optional<QString> commandLineFile, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TMainForm>()),
      m_commandLineFile(std::move(commandLineFile)) {
    m_ui->setupUi(this);
    // The log component's settings; it opens once the layout is built,
    // before FormCreate, and its error leaves the constructor.
    FnugryLogFile1 = new TFnugryLogFile(this);
    FnugryLogFile1->setObjectName(QStringLiteral("FnugryLogFile1"));
    FnugryLogFile1->AutoOpen = true;
    FnugryLogFile1->options = TFnugryLogFile::logSession;
    FnugryLogFile1->SetMaxSize(1048576);
    FnugryLogFile1->LogFileName = QStringLiteral("Vornemo-log.txt");
    FnugryLogFile1->ArchiveMode = TFnugryLogFile::bkSize;
    FnugryLogFile1->TimestampFormat = QStringLiteral("dd/mmm/yyyy hh:mm:ss ");
    FnugryLogFile1->Loaded();
    MainForm = this;
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The workspace colour behind a hidden Editor.
    m_ui->centralwidget->setBackgroundRole(QPalette::Dark);
    m_ui->centralwidget->setAutoFillBackground(true);
    m_ui->ToolBar->insertWidget(m_ui->CheckBtn, m_ui->SpellLanguageComboBox1);
    m_ui->SpellLanguageComboBox1->setFocusPolicy(Qt::ClickFocus);
    buildStatusBar();
    DskFmt1 = new TFormat(this);
    bindCommands();
    // Every change goes to the journal; it is flushed to the disk when the
    // program loses the focus, never on a key.
    m_journal = std::make_unique<EditorJournal>(editor(), stateFolder);
    m_journal->journal.onFailure = [this](const QString &folder) { warnUnprotected(folder); };
    m_journal->journal.begin(journal::Header{});
    setDocumentFile(QString(), std::nullopt);
    editor()->setChangeListener(m_journal.get());
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) {
                    m_journal->journal.sync();
                    return;
                }
                // Once the activation is through: a question opens a box of its own.
                QMetaObject::invokeMethod(
                    this, [this] { runGuarded([this] { ApplicationActivate(); }); },
                    Qt::QueuedConnection);
            });
    editor()->installEventFilter(this);
    connect(editor(), &QsciScintilla::textChanged, this, &TMainForm::RichEditChange);
    connect(editor(), &TRichEdit::fileDropped, this,
            [this](const QString &path) { runGuarded([this, path] { OpenDroppedFile(path); }); });
    m_ui->SpellLanguageComboBox1->setToolTipDuration(2500);
    setFocusProxy(editor());
    m_activation = new ActivationTracker(this);
    connect(m_activation, &ActivationTracker::mainWindowActivated, this,
            [this] { runGuarded([this] { FormActivate(); }); });
    // The spell checker's settings; the language box replaces the language
    // and the engine kind whenever it lists a dictionary.
    SpellChecker1 = new TSpellChecker(this, m_activation);
    SpellChecker1->Language = 1043;
    SpellChecker1->Options = SpellOptions{.ignoreAllCaps = true, .ignoreMixedDigits = true};
    SpellChecker1->Font = QFont(QStringLiteral("Arial"));
    SpellChecker1->Font.setPixelSize(13);
    SpellChecker1->MisspellFont = SpellChecker1->Font;
    SpellChecker1->MisspellColor = Qt::red;
    SpellChecker1->ModalDialog = false;
    SpellChecker1->FinishMessage = QStringLiteral("The Spell Check is now completed");
    SpellChecker1->ShowFinishMessage = true;
    SpellChecker1->Caption = QString();
    m_ui->SpellLanguageComboBox1->setSpellChecker(SpellChecker1);
    // Deliberate: a stored value of the wrong type ends FormCreate where it is read, shown in
    // the error box; the steps after it keep the window's design values.
    runGuarded([this] { FormCreate(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainForm::SessionCloseQuery);
}

TMainForm::~TMainForm() {
    // The journal stays on disk: only the clean ends remove it.
    editor()->setChangeListener(nullptr);
    if (MainForm == this)
        MainForm = nullptr;
}

TRichEdit *TMainForm::editor() const { return m_ui->RichEdit; }

QString TMainForm::statusPanelText(int panel) const { return m_panels[panel]->text(); }

void TMainForm::buildStatusBar() {
    const int widths[4] = {100, 100, 150, 750};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(m_ui->StatusBar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The last panel takes the rest of the bar, as wide as the window
        // allows; a narrow window cuts it off instead of widening for it.
        if (i < 3)
            panel->setFixedWidth(widths[i]);
        panel->setMinimumWidth(i < 3 ? widths[i] : 0);
        panel->setSizePolicy(i < 3 ? QSizePolicy::Fixed : QSizePolicy::Ignored,
                             QSizePolicy::Preferred);
        m_ui->StatusBar->addWidget(panel, i < 3 ? 0 : 1);
        m_panels[i] = panel;
    }
    m_ui->StatusBar->setToolTipDuration(0);
}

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
    auto *spellKey = keyCommand(QStringLiteral("SpellCheckKey"), u.CheckBtn->text(), Qt::Key_F7);
    auto *dictionaryKey =
        keyCommand(QStringLiteral("DictionaryKey"), u.SpellLanguageComboBox1->toolTip(),
                   Qt::CTRL | Qt::SHIFT | Qt::Key_L);
    const std::pair<QAction *, void (TMainForm::*)()> map[] = {
        {u.FileNewItem, &TMainForm::FileNewItemClick},
        {u.FileOpenItem, &TMainForm::FileOpenItemClick},
        {u.FileReloadItem, &TMainForm::FileReloadItemClick},
        {u.FileSaveAsItem, &TMainForm::FileSaveAsItemClick},
        {u.ReadLogfile1, &TMainForm::ReadLogfile1Click},
        {u.Drucken, &TMainForm::DruckenClick},
        {u.PrintPreview, &TMainForm::PrintPreviewClick},
        {u.FileExitItem, &TMainForm::FileExitItemClick},
        {u.Undo, &TMainForm::UndoClick},
        {u.CutItem, &TMainForm::CutItemClick},
        {u.CopyItem, &TMainForm::CopyItemClick},
        {u.PasteItem, &TMainForm::PasteItemClick},
        {u.Clear, &TMainForm::ClearClick},
        {u.SelectAll, &TMainForm::SelectAllClick},
        {u.Find, &TMainForm::FindClick},
        {u.Again, &TMainForm::AgainClick},
        {u.Replace, &TMainForm::ReplaceClick},
        {u.GoToLine, &TMainForm::GoToLineClick},
        {u.HighlightAll, &TMainForm::HighlightAllClick},
        {u.Grossbuchstaben, &TMainForm::GrossbuchstabenClick},
        {u.Kleinbuchstaben, &TMainForm::KleinbuchstabenClick},
        {u.Fmt1, &TMainForm::Fmt1Click},
        {u.ANSI, &TMainForm::ANSIClick},
        {u.OEM, &TMainForm::OEMClick},
        {u.Font, &TMainForm::FontClick},
        {u.Color, &TMainForm::ColorClick},
        {u.Tab2, &TMainForm::Tab2Click},
        {u.Tab3, &TMainForm::Tab3Click},
        {u.Tab4, &TMainForm::Tab4Click},
        {u.Tab6, &TMainForm::Tab6Click},
        {u.Tab8, &TMainForm::Tab8Click},
        {u.Backup, &TMainForm::BackupClick},
        {u.Umbruch, &TMainForm::UmbruchClick},
        {u.Werkzeugleiste, &TMainForm::WerkzeugleisteClick},
        {u.Dateierweiterungen, &TMainForm::DateierweiterungenClick},
        {u.Contents, &TMainForm::HelpAboutItemClick},
        {u.KeyWord, &TMainForm::KeyWordClick},
        {u.HH, &TMainForm::HHClick},
        {u.Information1, &TMainForm::Information1Click},
        // Tool buttons do what their glyph and hint say.
        // Deliberate: OpenBtn shows the disk and "Save to File" and runs Save As; SaveBtn shows
        // the printer and prints. The object names stay as the form has them.
        {u.NewBtn, &TMainForm::FileNewItemClick},
        {u.FOpenBtn, &TMainForm::FileOpenItemClick},
        {u.OpenBtn, &TMainForm::FileSaveAsItemClick},
        {u.SaveBtn, &TMainForm::DruckenClick},
        {u.CutBtn, &TMainForm::CutItemClick},
        {u.CutClipboardBtn, &TMainForm::CopyItemClick},
        {u.ClipboareBtn, &TMainForm::PasteItemClick},
        {u.ToolButton3, &TMainForm::ClearClick},
        {u.SelectAllBtn, &TMainForm::SelectAllClick},
        {u.UndoBtn, &TMainForm::UndoClick},
        {u.ToolButton5, &TMainForm::RedoClick},
        {u.FindBtn, &TMainForm::FindClick},
        {u.ReplaceBtn, &TMainForm::ReplaceClick},
        {u.FormatBtn, &TMainForm::FormatBtnClick},
        {u.CheckBtn, &TMainForm::CheckBtnClick},
        {u.HelpBtn, &TMainForm::HelpBtnClick},
        {u.ExitBtn, &TMainForm::FileExitItemClick},
        // Keys of the tool bar's spelling controls.
        {spellKey, &TMainForm::CheckBtnClick},
        {dictionaryKey, &TMainForm::DictionaryKeyClick},
        // Context menu.
        {u.Undo1, &TMainForm::UndoClick},
        {u.Cut1, &TMainForm::CutItemClick},
        {u.copy1, &TMainForm::CopyItemClick},
        {u.Paste1, &TMainForm::PasteItemClick},
        {u.Delete1, &TMainForm::ClearClick},
        {u.SelectAll1, &TMainForm::SelectAllClick},
    };
    // Commands that start another program or open files besides the file
    // dialogs, which check for themselves.
    const std::initializer_list<void (TMainForm::*)()> opensFiles = {
        &TMainForm::ReadLogfile1Click, &TMainForm::DruckenClick, &TMainForm::HelpAboutItemClick,
        &TMainForm::KeyWordClick,      &TMainForm::HHClick,      &TMainForm::HelpBtnClick,
        &TMainForm::FormatBtnClick,    &TMainForm::CheckBtnClick};
    QList<QKeySequence> shortcuts;
    for (const auto &[action, handler] : map) {
        const bool needsFiles =
            std::find(opensFiles.begin(), opensFiles.end(), handler) != opensFiles.end();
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
    giveMenuHintsToItems(u.MainMenu->actions());
    // The menu bar does not announce the hint of the top-level menu it
    // highlights; its items in the open menus do.
    connect(u.MainMenu, &QMenuBar::hovered, this, [this](QAction *action) {
        QStatusTipEvent tip(action->statusTip());
        QCoreApplication::sendEvent(this, &tip);
    });
    qApp->installEventFilter(new HintFollower(this));
    // The context menu's items have no hints: the status panel empties.
    connect(u.PopupMenu1, &QMenu::aboutToShow, this, [this] {
        m_hint.clear();
        DisplayHint();
    });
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

// Start-up values of the window, before it is shown.
void TMainForm::FormCreate() {
    const Settings settings;
    FLastSearch = search::StepKind::None;
    setWindowTitle(UntitledCaption);
    FBackup = false;
    FExtensions = Setting::Extensions.def.toString();
    m_ui->ToolBar->hide();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->virtualGeometry().size() : QSize(4096, 4096);
    const int width = settings.value(Setting::WindowWidth);
    resize(windowExtent(width, desktop.width()), height());
    const int height = settings.value(Setting::WindowHeight);
    resize(this->width(), windowExtent(height, desktop.height()));
    // Deliberate: Top and Left are read and applied, but showFirst() centres the window on the
    // primary screen all the same, so it opens in full view whatever screen they came from.
    const int top = settings.value(Setting::WindowTop);
    move(x(), top);
    const int left = settings.value(Setting::WindowLeft);
    move(left, y());
}

void TMainForm::showFirst() {
    // Centred on the primary screen with the size FormCreate set; the stored
    // left and top never take effect. A size stored while the window was
    // maximised, or on a larger screen, is shrunk to the screen's free area,
    // and a width below the window's minimum counts as that minimum.
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (screen) {
        ensurePolished();
        if (QLayout *l = layout())
            l->activate();
        const QSize least = minimumSize().expandedTo(minimumSizeHint());
        resize(qMax(least.width(), qMin(width(), area.width())),
               qMax(least.height(), qMin(height(), area.height())));
        centreIn(area);
    }
    // A window manager adds its frame only once the window is shown: the
    // frame is fitted in when it is known.
    m_fitFramePending = true;
    const QSize planned = size();
    show();
    // The first exposure opens the document, activated or not.
    if (QWindow *handle = windowHandle())
        handle->installEventFilter(this);
    // Showing may still enlarge a window to its least size.
    if (screen && size() != planned)
        centreIn(area);
    activateWindow();
    raise();
}

void TMainForm::centreIn(const QRect &area) {
    // A window's position is its frame's.
    const QSize outer = frameGeometry().size();
    move(area.x() + qMax(0, (area.width() - outer.width()) / 2),
         area.y() + qMax(0, (area.height() - outer.height()) / 2));
}

void TMainForm::fitFrame() {
    QScreen *screen = this->screen();
    const QRect frame = frameGeometry();
    if (!m_fitFramePending || !screen || frame.size() == size())
        return;
    m_fitFramePending = false;
    const QRect area = screen->availableGeometry();
    if (frame.width() <= area.width() && frame.height() <= area.height())
        return;
    const QSize margins = frame.size() - size();
    const QSize least = minimumSize().expandedTo(minimumSizeHint());
    resize(qMax(least.width(), qMin(width(), area.width() - margins.width())),
           qMax(least.height(), qMin(height(), area.height() - margins.height())));
    centreIn(area);
}

void TMainForm::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    if (m_fitFramePending)
        QMetaObject::invokeMethod(this, &TMainForm::fitFrame, Qt::QueuedConnection);
}

void TMainForm::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (!m_fitFramePending)
        return;
    // Still unframed: the layout may yet enlarge the window to its least
    // size after it was shown; it stays centred.
    if (frameGeometry().size() == size() && event->oldSize().isValid())
        if (QScreen *screen = this->screen())
            centreIn(screen->availableGeometry());
    QMetaObject::invokeMethod(this, &TMainForm::fitFrame, Qt::QueuedConnection);
}

void TMainForm::FormActivate() {
    ApplySettings();
    // Later activations keep the user's edits.
    const bool first = !m_firstActivationDone;
    m_firstActivationDone = true;
    TimerTimer();
    if (first)
        OpenFirstDocument();
}

void TMainForm::OpenFirstDocument() {
    // A window that is shown but never activated (a compositor that gives a
    // new window no focus) still gets its file, so this runs at the first
    // show as well as the first activation. The flag is set first: a dialog
    // of the load or of the recovery activates nothing, but a nested event
    // loop may deliver the other trigger.
    if (m_openingStarted)
        return;
    m_openingStarted = true;
    // Progress of a large load paints the window before the text is in.
    const auto finished = qScopeGuard([this] { m_openingFinished = true; });
    editor()->setModified(false);
    if (m_commandLineFile)
        OpenDocumentFile(*m_commandLineFile, QStringLiteral("File \"%1\" Not found!"));
    // After the load, so that a recovered text replaces the file's and is
    // never replaced by it.
    recoverEarlierRuns();
}

void TMainForm::FormCloseQuery(bool &canClose) {
    Settings settings;
    canClose = false;
    if (!QuerySave())
        return;
    // Maximized: the maximized bounds; minimized: the bounds before.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // The document is saved or given up by now: a store that cannot be
    // written is reported once and must not keep the window open.
    canClose = true;
    m_journal->journal.end();
    try {
        settings.set(Setting::WindowWidth, client.width());
        settings.set(Setting::WindowHeight, client.height());
        settings.set(Setting::WindowTop, frame.top());
        settings.set(Setting::WindowLeft, frame.left());
    } catch (const PlatformError &error) {
        Prompts::current().showError(error.text());
    }
}

void TMainForm::TimerTimer() {
    setFixedPanelText(m_panels[2], dateTimeText(currentClock()(), QLocale::system()));
}

// The tool tip holds the whole hint when the panel cuts it off.
void TMainForm::DisplayHint() {
    m_panels[3]->setText(m_hint);
    m_panels[3]->setToolTip(m_hint);
}

void TMainForm::RichEditKeyDown(QKeyEvent *event) {
    // AltGr reports Ctrl+Alt: keep the focus where it is and let the key through.
    if (event->modifiers() == (Qt::ControlModifier | Qt::AltModifier))
        editor()->setFocus();
}

bool TMainForm::event(QEvent *event) {
    if (event->type() == QEvent::StatusTip) {
        // Hints of controls and menu items go to status panel 3.
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        const qsizetype bar = tip.indexOf(QLatin1Char('|'));
        const QString hint = bar < 0 ? tip : tip.mid(bar + 1);
        if (hint != m_hint) {
            m_hint = hint;
            DisplayHint();
        }
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == editor() && event->type() == QEvent::KeyPress)
        RichEditKeyDown(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // Queued: the window paints itself before any question of the
        // opening comes up.
        QMetaObject::invokeMethod(
            this, [this] { runGuarded([this] { OpenFirstDocument(); }); }, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::SessionCloseQuery(QSessionManager &manager) {
    if (!manager.allowsInteraction())
        return;
    bool canClose = false;
    runGuarded([&] { FormCloseQuery(canClose); });
    manager.release();
    if (canClose)
        m_sessionAnswered = true; // the session will close the window: ask once
    else
        manager.cancel();
}

void TMainForm::closeEvent(QCloseEvent *event) {
    if (m_sessionAnswered) {
        event->accept();
        return;
    }
    bool canClose = false;
    runGuarded([&] { FormCloseQuery(canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}
