#pragma once
// The main window: the one document in the Editor, the tool bar, menus and
// status bar, and the handlers the command map binds to them. The handlers
// are short; they live in the folder of their subsystem and call its logic.

#include "document/diskchange.h"
#include "document/encodingchoice.h"
#include "document/filefilter.h"
#include "document/journalrecovery.h"
#include "document/safetycopy.h"
#include "document/textconversion.h"
#include "document/textformat.h"
#include "search/editorsearch.h"

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>

namespace Ui {
class TMainForm;
}
class ActivationTracker;
class EditorJournal;
class QLabel;
class QSessionManager;
class TFormat;
class TFnugryLogFile;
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
    TRichEdit *editor() const;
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

    // Documents. reading: the encoding the user chose to read the file in;
    // by default the file tells it (a byte-order mark, UTF-8 or not).
    void LoadDocument(const QString &path, const std::optional<EncodingChoice> &reading = {});
    // Loads path if it is a regular file; otherwise shows notFoundText (with
    // %1 for the path) or says that it is no regular file, and changes nothing.
    bool OpenDocumentFile(const QString &path, const QString &notFoundText,
                          const std::optional<EncodingChoice> &reading = {});
    // Reads the document's file again in the chosen encoding, asking first
    // to save a changed text; nothing for an Untitled text.
    void ReopenWithEncodingClick(const EncodingChoice &choice);
    bool EditorEmpty() const;
    bool DocumentChanged() const;
    // A file dropped from the file manager opens as Open opens it.
    void OpenDroppedFile(const QString &path);
    // The application is active again, back from another program: when the
    // document's file changed on disk, asks whether to reload it; when it
    // is gone, says so once and keeps the text as changed.
    void ApplicationActivate();
    // The file the text was loaded from or saved to, as named then; empty
    // for a text no file holds.
    const QString &documentFile() const { return m_documentFile; }
    // Offers to save a changed document. False when the user abandoned the
    // command that asked (Escape, the close box, Cancel in the Save dialog,
    // or No to saving as UTF-8); the caller then stops.
    [[nodiscard]] bool QuerySave();
    // How the document is written back: encoding, byte-order mark, the
    // kind of line break typed.
    const DocumentFormat &documentFormat() const { return m_format; }
    void setDocumentFormat(const DocumentFormat &format);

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
    void ReplaceClick();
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
    // The text is now that of the file at path with that stamp as loaded or
    // saved (empty path: no file's); Reload reads it again, and the checks
    // on activation and Save As compare the file with the stamp.
    void setDocumentFile(const QString &path, const std::optional<journal::FileStamp> &stamp);
    // Reads the document's file again, the caret kept on its line.
    void reloadDocument();
    // Before a save over the document's own file: when another program
    // changed it, asks whether to save over it. False when the user would not.
    bool mayOverwriteDocumentFile(const QString &path);
    bool saveDocumentTo(const QString &path, const std::optional<DocumentFormat> &as = {},
                        std::optional<LineBreak> lineBreaks = {});
    // Save As's choices: where, in which format (nullopt: the document's),
    // and which line breaks (nullopt: each as it is).
    struct SaveChoice {
        QString path;
        std::optional<DocumentFormat> format;
        std::optional<LineBreak> lineBreak;
    };
    // What earlier runs left in the state folder, at the first activation:
    // the unsaved text of runs that ended without a clean end, copies of
    // old text that interrupted saves left, files that cannot be read.
    void recoverEarlierRuns();
    // Offers one journal's text; false when the user would not have the
    // text in the Editor given up for it.
    bool offerRecoveredText(AbandonedJournal &journal);
    // The journal's text is lost with its base: offers what can be rebuilt.
    bool offerRebuiltText(AbandonedJournal &journal);
    // Asks the question; on Yes puts the text into the Editor as a changed
    // document named path (empty: Untitled) and removes the journal, on No
    // removes the journal. False when the user would not give up the text
    // already in the Editor.
    bool askToRecover(AbandonedJournal &journal, const QString &question, const QByteArray &text,
                      const QString &path);
    void reportLeftoverCopy(const LeftoverCopy &leftover);
    void reportUnreadable(const JournalScan &scan);
    // The text is now the file's at path as loaded or saved (empty path:
    // an Untitled text), whose bytes have the content hash fileHash: the
    // journal starts afresh from it.
    void beginJournal(const QString &path, QByteArrayView text, quint64 fileHash = 0,
                      std::optional<qint64> stampedSize = std::nullopt,
                      std::optional<qint64> stampedTime = std::nullopt);
    void warnUnprotected(const QString &folder);
    // saveAs: the Save As command, which rebuilds the list of types and
    // offers the encodings and line breaks.
    std::optional<SaveChoice> askSaveName(bool saveAs);
    // The Reopen with Encoding submenu's items, one per encoding.
    void buildReopenMenu();
    void convertWholeText(CodePageDirection direction);
    // One find step and one find-and-replace step (Search menu).
    void DoFind();
    void DoReplace();

    void bindCommands();
    // An action of the window alone, reached only by its key.
    QAction *keyCommand(const QString &name, const QString &text, const QKeySequence &key);
    void buildStatusBar();
    void setTabWidthSetting(int width);

    std::unique_ptr<Ui::TMainForm> m_ui;
    TFnugryLogFile *FnugryLogFile1 = nullptr;
    std::optional<QString> m_commandLineFile;
    ActivationTracker *m_activation = nullptr;
    QLabel *m_panels[4] = {};
    QString m_hint;
    bool m_firstActivationDone = false;
    bool m_openingStarted = false;
    bool m_openingFinished = false;
    bool m_sessionAnswered = false;
    bool m_fitFramePending = false;

    DocumentFormat m_format;
    // The journal of the unsaved changes.
    std::unique_ptr<EditorJournal> m_journal;
    bool m_unprotectedTold = false;
    QString m_documentFile;
    // The encoding Reopen with Encoding read the file in, which Reload
    // keeps; nullopt after a load that found the encoding itself.
    std::optional<EncodingChoice> m_reading;
    DiskChangeCheck m_diskChange;
    bool m_askingAboutDisk = false;
    // The file dialogs keep their file types and last choices for the run.
    QString m_saveFilter = InitialSaveFilter;
    int m_saveTypeIndex = 0;
    int m_openTypeIndex = 0;
    QString m_openFileName;
};

extern TMainForm *MainForm;
