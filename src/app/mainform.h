#pragma once
// The main window: the Editor, the tool bar, menus and status bar, and the
// handlers the command map binds to them. The handlers are short; they live
// in the folder of their subsystem and call its logic. The document shown
// in the Editor is a Document's: the window hands it the Editor, the
// caption and the status bar, and the file commands forward to it.

#include "app/document.h"
#include "document/recentfiles.h"
#include "document/textconversion.h"
#include "search/editorsearch.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace Ui {
class TMainForm;
}
class ActivationTracker;
class QLabel;
class QSessionManager;
class TFormat;
class TFnugryLogFile;
class TReplaceAllDialog;
class TSpellChecker;
class TRichEdit;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // commandLineFile: the first command-line argument, if any, unchanged.
    // Throws the log's error when the log cannot be opened: the program
    // does not start without it.
    explicit TMainForm(std::optional<QString> commandLineFile = std::nullopt,
                       QWidget *parent = nullptr);
    ~TMainForm() override;

    Ui::TMainForm *ui() const { return m_ui.get(); }
    TRichEdit *editor() const { return m_editor; }
    ActivationTracker *activation() const { return m_activation; }
    QString statusPanelText(int panel) const;

    // Shown once after start-up: the stored size, centred on the primary screen.
    void showFirst();

    // Life cycle (start-up and window).
    void FormCreate();
    void FormActivate();
    // Once, when the window is first on the screen or first activated,
    // whichever comes first: loads the command-line file, then offers what
    // earlier runs left unsaved.
    void OpenFirstDocument();
    // The first exposure of the window: the display options and the date
    // unless an activation came first, then the opening.
    void FirstShow();
    void startViewAfresh();
    void FormCloseQuery(bool &canClose);
    // Log-off and shut-down ask the same close query; a refusal cancels them.
    void SessionCloseQuery(QSessionManager &manager);
    void TimerTimer();
    void DisplayHint();
    void RichEditKeyDown(QKeyEvent *event);
    // Deliberate: a change of the text updates nothing on screen; the caption
    // has no modified mark and the first two status panels stay empty.
    void RichEditChange() {}

    // Display options.
    void ApplySettings();

    // The document's side of the window. reading: the encoding the user
    // chose to read the file in; by default the file tells it.
    void LoadDocument(const QString &path, const std::optional<EncodingChoice> &reading = {}) {
        m_document->load(path, reading);
    }
    bool EditorEmpty() const { return m_document->isTextEmpty(); }
    const DocumentFormat &documentFormat() const { return m_document->fileFormat(); }
    // Reads the document's file again in the chosen encoding, asking first
    // to save a changed text; nothing for an Untitled text.
    void ReopenWithEncodingClick(const EncodingChoice &choice);
    // An item of Recent Files: opens the file as Open does, asking first to
    // save a changed text.
    void RecentFileClick(const QString &path);
    void ClearRecentFilesClick();
    // The application is active again, back from another program: once the
    // opening is through, the document checks its file on disk.
    void ApplicationActivate();

public slots:
    void FileNewItemClick();
    void FileOpenItemClick();
    void FileReloadItemClick();
    void FileSaveAsItemClick();
    void ReadLogfile1Click();
    void DruckenClick();
    void PrintPreviewClick();
    void FileExitItemClick();
    void UndoClick();
    void RedoClick();
    void CutItemClick();
    void CopyItemClick();
    void PasteItemClick();
    void ClearClick();
    void SelectAllClick();
    void FindClick();
    void AgainClick();
    void FindPreviousClick();
    void ReplaceClick();
    void ReplaceAllClick();
    void GoToLineClick();
    void HighlightAllClick();
    void GrossbuchstabenClick();
    void KleinbuchstabenClick();
    void Fmt1Click();
    void FormatBtnClick();
    void ANSIClick();
    void OEMClick();
    void FontClick();
    void ColorClick();
    void TabulatorClick();
    void Tab2Click();
    void Tab3Click();
    void Tab4Click();
    void Tab6Click();
    void Tab8Click();
    void BackupClick();
    void UmbruchClick();
    void WerkzeugleisteClick();
    void DateierweiterungenClick();
    void HelpAboutItemClick();
    void KeyWordClick();
    void HHClick();
    void Information1Click();
    void HelpBtnClick();
    void CheckBtnClick();
    void DictionaryKeyClick();

public:
    // Run-time state owned by the window.
    search::StepKind FLastSearch = search::StepKind::None;
    bool FBackup = false;
    QString FExtensions;

    // Whether the window's opening has run: the command-line file loaded and
    // earlier runs' unsaved text offered.
    bool openingDone() const { return m_openingFinished; }

    // Components that sit on the main window.
    TFormat *DskFmt1 = nullptr;
    TSpellChecker *SpellChecker1 = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Moves the window so that its frame is centred in the area.
    void centreIn(const QRect &area);
    // Once the window manager's frame is known: a window whose frame does
    // not fit the screen's free area is shrunk to fit and centred.
    void fitFrame();
    // The document's journal cannot be written: said once, in the hint panel.
    void warnUnprotected(const QString &folder);
    // The Reopen with Encoding submenu's items, one per encoding.
    void buildReopenMenu();
    // The Recent Files submenu's items, read from the shared list each
    // time it opens.
    void buildRecentMenu();
    void convertWholeText(CodePageDirection direction);
    // One find step and one find-and-replace step (Search menu).
    // backwards: Find Previous's step, nearest before the selection.
    void DoFind(bool backwards = false);
    void DoReplace(bool backwards = false);
    // Puts a message of the program's own into the hint panel, where it
    // stays until a control's hint replaces it.
    void showHint(const QString &text);

    // The parts the constructor sets up: the log of runs, the document
    // with what it hears of the program and the Editor, the spell checker.
    void startLog();
    void startDocument();
    void startSpellChecker();
    void bindCommands();
    // The status panel shows the hint of whatever the mouse is over.
    void followHints();
    // An action of the window alone, reached only by its key.
    QAction *keyCommand(const QString &name, const QString &text, const QKeySequence &key);
    void buildStatusBar();
    void setTabWidthSetting(int width);

    std::unique_ptr<Ui::TMainForm> m_ui;
    TRichEdit *m_editor = nullptr;
    TFnugryLogFile *FnugryLogFile1 = nullptr;
    std::optional<QString> m_commandLineFile;
    ActivationTracker *m_activation = nullptr;
    QLabel *m_panels[4] = {};
    QString m_hint;
    bool m_hintHeld = false;
    bool m_activatedBefore = false;
    bool m_appliedAtFirstShow = false;
    bool m_openingStarted = false;
    bool m_openingFinished = false;
    bool m_sessionAnswered = false;
    bool m_fitFramePending = false;
    bool m_unprotectedTold = false;
    std::unique_ptr<Document> m_document;
    // Made at the first Replace All.
    TReplaceAllDialog *m_replaceAll = nullptr;
    RecentFiles m_recentFiles;
    // Runs from a change on disk seen until a second without a key.
    static constexpr int DiskQuietMs = 1000;
    QTimer m_diskQuiet;
};

extern TMainForm *MainForm;
