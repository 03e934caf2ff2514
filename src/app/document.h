#pragma once
// The one document of the main window: the file its text came from and how
// it is written back, the journal of its unsaved changes, whether its file
// changed on disk, and what the file dialogs remember for the run. It
// loads, saves, offers a changed text for saving and offers what earlier
// runs left. Of the window it knows only what DocumentWindow hands it.

#include "document/diskchange.h"
#include "document/encodingchoice.h"
#include "document/filefilter.h"
#include "document/filewatch.h"
#include "document/textformat.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DocumentFile;
class EditorJournal;
class ProgressFeedback;
class QStatusBar;
class QWidget;
class TRichEdit;

// The window's side of the document.
struct DocumentWindow {
    QWidget *window = nullptr; // whose caption names the document
    TRichEdit *editor = nullptr;
    QStatusBar *statusBar = nullptr; // shows the progress of large loads and saves
    // Whether a file holds the text: Reload and Reopen with Encoding need one.
    std::function<void(bool hasFile)> fileCommands;
    // The journal cannot be written in folder: the unsaved text is not protected.
    std::function<void(const QString &folder)> unprotected;
    // The window's options: BackUp, and the standard extensions the file dialogs list.
    std::function<bool()> backups;
    std::function<QString()> extensions;
    // The text is now the file at path (absolute), just loaded or saved.
    std::function<void(const QString &path)> fileUsed;
};

class Document {
public:
    // Begins an empty Untitled text's journal and listens to the Editor.
    explicit Document(DocumentWindow window);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // How the text is written back: encoding, byte-order mark, the kind of
    // line break typed.
    const DocumentFormat &fileFormat() const { return m_format; }
    void setFileFormat(const DocumentFormat &format);
    bool isTextEmpty() const;
    // Changed since the last load or save, and not empty.
    bool isChanged() const;

    // The commands. Each gives the Editor the focus when it is through.
    void newText();
    void openWithDialog();
    // A file dropped from the file manager opens as Open opens it.
    void openDropped(const QString &path);
    // Read the file again, asking first to save a changed text: Reload in
    // the encoding it was last read in, the caret kept on its line; Reopen
    // with Encoding in the chosen one. Nothing for an Untitled text.
    void reload();
    void reopen(const EncodingChoice &choice);
    void saveAs();
    // Offers to save a changed text. False when the user abandoned the
    // command that asked (Escape, the close box, Cancel in the Save dialog,
    // or No to saving as UTF-8); the caller then stops.
    [[nodiscard]] bool querySave();

    // Loads path if it is a regular file; otherwise shows notFoundText (with
    // %1 for the path) or says that it is no regular file, and changes nothing.
    bool openFile(const QString &path, const QString &notFoundText,
                  const std::optional<EncodingChoice> &reading = std::nullopt);
    // reading: the encoding the user chose to read the file in; by default
    // the file tells it (a byte-order mark, UTF-8 or not).
    void load(const QString &path, const std::optional<EncodingChoice> &reading = std::nullopt);
    // The program is active again: when the file changed on disk, asks
    // whether to reload it; when it is gone, says so once and keeps the text
    // as changed.
    void noticeDiskChange();
    // Watches the document's file while the program runs: its changed()
    // says the file may have changed on disk (see noticeDiskChange).
    FileWatch &fileWatch() { return m_watch; }

    // A recovered text becomes the document: changed, named path (empty:
    // Untitled), in a journal of this run; no file holds it yet.
    void adoptRecoveredText(const QByteArray &text, const DocumentFormat &format,
                            const QString &path);

    // The journal to the disk now rather than when it is due (the program
    // loses the focus), and its clean end (the window closes with the text
    // saved or given up).
    void syncJournal();
    void endJournal();

private:
    // Save As's choices: where, in which format (nullopt: the document's),
    // and which line breaks (nullopt: each as it is).
    struct SaveChoice {
        QString path;
        std::optional<DocumentFormat> format;
        std::optional<LineBreak> lineBreak;
    };
    void setCaption(const QString &caption);
    // The Editor takes the text of file, read from path, decoded by the
    // file's own rules or as reading says. Throws NotInEncoding when the
    // bytes are not text of the encoding chosen.
    struct NotInEncoding {};
    void takeFile(const QString &path, DocumentFile &file,
                  const std::optional<EncodingChoice> &reading, ProgressFeedback &progress);
    // The text is now the file's at path as loaded or saved (empty path:
    // an Untitled text), whose bytes have the content hash fileHash: the
    // journal starts afresh from it. read: the file's stamp when it was read.
    void beginJournal(const QString &path, QByteArrayView text, quint64 fileHash = 0,
                      const std::optional<journal::FileStamp> &read = std::nullopt);
    // The text is that of the file at path with that stamp (empty path: no
    // file's); Reload reads it again, the disk checks compare with the stamp.
    void setFile(const QString &path, const std::optional<journal::FileStamp> &stamp);
    // Reads the file again, the caret kept on its line.
    void readAgain();
    // Before a save over the document's own file: when another program
    // changed it, asks whether to save over it. False when the user would not.
    bool mayOverwrite(const QString &path);
    bool saveTo(const QString &path, const std::optional<DocumentFormat> &as = std::nullopt,
                std::optional<LineBreak> lineBreaks = std::nullopt);
    // The bytes of text in format; asks to save as UTF-8 when the format
    // cannot hold every character (format then says UTF-8). nullopt: the
    // user would not.
    std::optional<QByteArray> encodeForSave(QByteArrayView text, DocumentFormat &format);
    // The Editor takes the line breaks a save wrote, as one step Undo takes back.
    void takeSavedLineBreaks(LineBreak lineBreak);
    // saveAs: the Save As command, which rebuilds the list of types and
    // offers the encodings and line breaks.
    std::optional<SaveChoice> askSaveName(bool saveAs);

    DocumentWindow m_window;
    std::unique_ptr<EditorJournal> m_journal;
    DocumentFormat m_format;
    QString m_file;
    // The encoding Reopen with Encoding read the file in, which Reload
    // keeps; nullopt after a load that found the encoding itself.
    std::optional<EncodingChoice> m_reading;
    DiskChangeCheck m_diskChange;
    FileWatch m_watch;
    bool m_askingAboutDisk = false;
    // The file dialogs keep their file types and last choices for the run.
    QString m_saveFilter = InitialSaveFilter;
    int m_saveTypeIndex = 0;
    int m_openTypeIndex = 0;
    QString m_openFileName;
};
