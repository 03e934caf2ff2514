#include "app/mainform.h"

#include "app/recoveryoffer.h"
#include "appearance/colorvalue.h"
#include "appearance/displayoptions.h"
#include "base/appinfo.h"
#include "base/datetimetext.h"
#include "base/nativepath.h"
#include "base/platformerror.h"
#include "settings/settings.h"
#include "tools/format/format.h"
#include "tools/log/logfile.h"
#include "tools/spell/spellchecker.h"
#include "tools/spell/spelllanguagecombobox.h"
#include "ui_mainform.h"
#include "widgets/activation.h"
#include "widgets/hintfollower.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"
#include "widgets/toolbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QWindow>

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

// The window's own font that sets the unit of the tab width.
QFont windowFont() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}
} // namespace

TMainForm::TMainForm(std::optional<QString> commandLineFile, QWidget *parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::TMainForm>()),
      m_commandLineFile(std::move(commandLineFile)) {
    m_ui->setupUi(this);
    m_editor = m_ui->RichEdit;
    startLog();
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
    followHints();
    startDocument();
    m_ui->SpellLanguageComboBox1->setToolTipDuration(2500);
    setFocusProxy(editor());
    m_activation = new ActivationTracker(this);
    connect(m_activation, &ActivationTracker::mainWindowActivated, this,
            [this] { runGuarded([this] { FormActivate(); }); });
    startSpellChecker();
    // Deliberate: a stored value of the wrong type ends FormCreate where it is read, shown in
    // the error box; the steps after it keep the window's design values.
    runGuarded([this] { FormCreate(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TMainForm::SessionCloseQuery);
}

void TMainForm::startLog() {
    // It opens once the layout is built, before FormCreate, and its error
    // leaves the constructor.
    FnugryLogFile1 = new TFnugryLogFile(this);
    FnugryLogFile1->setObjectName(QStringLiteral("FnugryLogFile1"));
    FnugryLogFile1->AutoOpen = true;
    FnugryLogFile1->options = TFnugryLogFile::logSession;
    FnugryLogFile1->SetMaxSize(1048576);
    FnugryLogFile1->LogFileName = QStringLiteral("Vornemo-log.txt");
    FnugryLogFile1->ArchiveMode = TFnugryLogFile::bkSize;
    FnugryLogFile1->TimestampFormat = QStringLiteral("dd/mmm/yyyy hh:mm:ss ");
    FnugryLogFile1->Loaded();
}

void TMainForm::startDocument() {
    m_document = std::make_unique<Document>(DocumentWindow{
        this, editor(), statusBar(),
        [this](bool hasFile) {
            m_ui->FileReloadItem->setEnabled(hasFile);
            m_ui->ReopenWithEncoding->menuAction()->setEnabled(hasFile);
        },
        [this](const QString &folder) { warnUnprotected(folder); }, [this] { return FBackup; },
        [this] { return FExtensions; }, [this](const QString &path) { m_recentFiles.add(path); }});
    // A change on disk seen while the window is active is asked about once
    // the user has not typed for a second; in another program, the
    // activation asks when the user comes back.
    m_diskQuiet.setSingleShot(true);
    m_diskQuiet.setInterval(DiskQuietMs);
    connect(&m_document->fileWatch(), &FileWatch::changed, this, [this] { m_diskQuiet.start(); });
    connect(&m_diskQuiet, &QTimer::timeout, this, [this] {
        // In another program: the activation asks when the user is back.
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            return;
        // Not over a dialog or an open menu, nor while the window manager
        // has not given the window the focus back after one: a little later.
        if (!isActiveWindow() || !m_openingFinished || QApplication::activeModalWidget() ||
            QApplication::activePopupWidget()) {
            m_diskQuiet.start();
            return;
        }
        runGuarded([this] { m_document->noticeDiskChange(); });
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive) {
                    m_document->syncJournal();
                    return;
                }
                // Once the activation is through: a question opens a box of its own.
                QMetaObject::invokeMethod(
                    this, [this] { runGuarded([this] { ApplicationActivate(); }); },
                    Qt::QueuedConnection);
            });
    editor()->installEventFilter(this);
    connect(editor(), &QsciScintilla::textChanged, this, &TMainForm::RichEditChange);
    connect(editor(), &TRichEdit::fileDropped, this, [this](const QString &path) {
        runGuarded([this, path] { m_document->openDropped(path); });
    });
}

void TMainForm::startSpellChecker() {
    // The language box replaces the language and the engine kind whenever
    // it lists a dictionary.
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
}

TMainForm::~TMainForm() {
    if (MainForm == this)
        MainForm = nullptr;
}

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

void TMainForm::followHints() {
    Ui::TMainForm &u = *m_ui;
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

void TMainForm::ApplySettings() {
    // Everything is read before anything changes, so an error in the store
    // leaves the Editor as it was and visible.
    const DisplayOptions o = readDisplayOptions(Settings(), FExtensions);
    TRichEdit *edit = editor();
    edit->setUpdatesEnabled(false);
    const auto show = qScopeGuard([edit] { edit->setUpdatesEnabled(true); });

    const QPalette &pal = edit->palette();
    TRichEdit::Look look;
    look.font = storedFont(o);
    if (o.fontColor != SystemWindowTextColor)
        look.text = colorFromValue(o.fontColor, pal);
    if (o.backgroundColor != SystemWindowColor)
        look.paper = colorFromValue(o.backgroundColor, pal);
    const qint64 stepPoints = tabStepPoints(
        QFontMetrics(windowFont()).horizontalAdvance(QString(20, QLatin1Char(' '))), o.tabWidth);
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    look.tabPixels =
        tabStepPixels(stepPoints, logicalDpiY(), shown ? shown->virtualGeometry().width() : 4096);
    edit->applyLook(look);

    FBackup = o.backup;
    edit->setWordWrap(o.wordWrap);
    FExtensions = o.extensions;
    m_ui->ToolBar->setVisible(o.toolBar);
    m_ui->Werkzeugleiste->setChecked(o.toolBar);
    m_ui->Backup->setChecked(FBackup);
    m_ui->Umbruch->setChecked(o.wordWrap);

    startViewAfresh();
}

void TMainForm::startViewAfresh() {
    // Deliberate: applying the options starts the view afresh, at every activation too: the
    // caret goes to the start of the text with nothing selected.
    TRichEdit *edit = editor();
    edit->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0L);
    edit->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    edit->setFocus();
}

void TMainForm::FormActivate() {
    // Later activations keep the user's edits.
    const bool first = !m_activatedBefore;
    m_activatedBefore = true;
    // The first show may have applied them already, error box and all:
    // only the view starts afresh then.
    if (first && m_appliedAtFirstShow)
        startViewAfresh();
    else
        ApplySettings();
    TimerTimer();
    if (first)
        OpenFirstDocument();
}

void TMainForm::FirstShow() {
    // A window that is shown without the focus (a compositor that gives a
    // new window none) shows its stored font, colours and word wrap and the
    // date at once, not only once it is clicked.
    if (!m_activatedBefore && !m_appliedAtFirstShow) {
        m_appliedAtFirstShow = true;
        runGuarded([this] { ApplySettings(); });
        TimerTimer();
    }
    runGuarded([this] { OpenFirstDocument(); });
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
        m_document->openFile(*m_commandLineFile, QStringLiteral("File \"%1\" Not found!"));
    // After the load, so that a recovered text replaces the file's and is
    // never replaced by it.
    RecoveryOffer(*m_document).ask();
}

void TMainForm::ApplicationActivate() {
    // Not before the command-line file is loaded.
    if (m_openingFinished)
        m_document->noticeDiskChange();
}

void TMainForm::FormCloseQuery(bool &canClose) {
    Settings settings;
    canClose = false;
    if (!m_document->querySave())
        return;
    // Maximized: the maximized bounds; minimized: the bounds before.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // The document is saved or given up by now: a store that cannot be
    // written is reported once and must not keep the window open.
    canClose = true;
    m_document->endJournal();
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

void TMainForm::showHint(const QString &text) {
    m_hint = text;
    m_hintHeld = true;
    DisplayHint();
}

void TMainForm::warnUnprotected(const QString &folder) {
    // Said once: the program works on as before, without a journal.
    if (m_unprotectedTold)
        return;
    m_unprotectedTold = true;
    // Short enough for the panel of a window at its first size; the folder
    // is in the panel's tool tip.
    m_hint = QStringLiteral("Unsaved text not protected");
    DisplayHint();
    m_panels[3]->setToolTip(
        QStringLiteral("Unsaved changes are not protected: %1 cannot be written")
            .arg(displayPath(folder)));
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
        // A message of the program stays until a control's hint takes its
        // place: the pointer entering the Editor (as the dialog that asked
        // for it closes) does not wipe it.
        if (m_hintHeld && hint.isEmpty())
            return true;
        m_hintHeld = false;
        if (hint != m_hint) {
            m_hint = hint;
            DisplayHint();
        }
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == editor() && event->type() == QEvent::KeyPress) {
        RichEditKeyDown(static_cast<QKeyEvent *>(event));
        // Typing puts off the question about a change on disk.
        if (m_diskQuiet.isActive())
            m_diskQuiet.start();
    }
    if (event->type() == QEvent::Expose && watched == windowHandle() &&
        windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // Queued: the window paints itself before any question of the
        // opening comes up.
        QMetaObject::invokeMethod(
            this, [this] { FirstShow(); }, Qt::QueuedConnection);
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
