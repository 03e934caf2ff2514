#pragma once
// Every question the program asks the user goes through this interface, so
// that tests can answer by script while the program shows the real boxes.

#include "document/filefilter.h"
#include "document/textformat.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

#include "document/pagelayout.h"

class QPrinter;
class QWidget;

class Prompts {
public:
    virtual ~Prompts() = default;

    // Plain message box: the application title, no icon, one "OK" button.
    virtual void showMessage(const QString &text) = 0;
    // Information box: the given title, information icon, one "OK" button.
    virtual void showInformation(const QString &title, const QString &text) = 0;
    // Confirmation box: "Confirm", question icon, "&Yes" (default) and "&No".
    // Only Yes consents; Escape and the close box count as No.
    enum class Answer { Yes, No, Dismissed };
    virtual Answer confirm(const QString &question) = 0;
    // Application's error box: title, error icon, "OK".
    virtual void showError(const QString &text) = 0;
    // An error that stops start-up: "Application Error", error icon, "OK".
    virtual void showStartupError(const QString &text) = 0;
    // Input box: nullopt on Cancel.
    virtual std::optional<QString> input(const QString &title, const QString &prompt,
                                         const QString &value, int maxLength) = 0;
    // Input box with a second line of text under the field, which says what
    // the value is about; nullopt on Cancel.
    virtual std::optional<QString> inputWithNote(const QString &title, const QString &prompt,
                                                 const QString &value, const QString &note) = 0;

    // Font dialog with effects (underline, strike-out, colour); nullopt on Cancel.
    struct FontChoice {
        QFont font;
        QColor color;
    };
    virtual std::optional<FontChoice> chooseFont(const FontChoice &initial) = 0;
    // Colour dialog starting with the given colour; nullopt on Cancel.
    virtual std::optional<QColor> chooseColor(const QColor &initial) = 0;
    // Page-setup dialog: margins in the given unit, paper, orientation and
    // printer. On OK the margins take the dialog's values and the printer
    // its choices; on Cancel nothing changes and the result is false.
    virtual bool pageSetup(QPrinter &printer, PageMargins &margins, MeasureUnit unit) = 0;
    // Print preview of the pages that paint draws on the printer it is given
    // (the preview's stand-in for printer), until the user closes it. The
    // preview changes nothing about printer; its Print button closes it and
    // the result is true, so that the caller prints as Print does.
    using PagePainter = std::function<void(QPrinter &)>;
    virtual bool printPreview(QPrinter &printer, const PagePainter &paint) = 0;

    // Open and Save dialogs: the file types in order, the one to preselect,
    // the initial file name and the extension the Save dialog adds to a
    // name typed without one. The Open dialog takes a name that does not
    // exist; the Save dialog asks before it overwrites a file. nullopt on
    // Cancel.
    // Save As also offers encodings, in an Encoding box below the file type
    // with encodingIndex preselected, and a Line breaks box (Unchanged, LF,
    // CR LF, CR); without encodings neither box is shown.
    // The constructors let callers leave out the Save As parts.
    struct FileRequest {
        FileRequest(QList<FileType> types = {}, int typeIndex = 0, QString fileName = {},
                    QString defaultSuffix = {})
            : types(std::move(types)), typeIndex(typeIndex), fileName(std::move(fileName)),
              defaultSuffix(std::move(defaultSuffix)) {}
        QList<FileType> types;
        int typeIndex = 0;
        QString fileName;
        QString defaultSuffix;
        QStringList encodings;
        int encodingIndex = 0;
    };
    struct FileChoice {
        FileChoice(QString path = {}, int typeIndex = 0, int encodingIndex = -1,
                   std::optional<LineBreak> lineBreak = {})
            : path(std::move(path)), typeIndex(typeIndex), encodingIndex(encodingIndex),
              lineBreak(lineBreak) {}
        QString path;
        int typeIndex = 0;
        int encodingIndex = -1;             // -1: no Encoding box was shown
        std::optional<LineBreak> lineBreak; // nullopt: Unchanged
    };
    virtual std::optional<FileChoice> openFileName(const FileRequest &request) = 0;
    virtual std::optional<FileChoice> saveFileName(const FileRequest &request) = 0;

    static Prompts &current();
    // Tests install their own answers; nullptr restores the real boxes.
    static void install(Prompts *prompts);
};

// The real boxes, parented to the program's main window.
class DialogPrompts : public Prompts {
public:
    void showMessage(const QString &text) override;
    void showInformation(const QString &title, const QString &text) override;
    Answer confirm(const QString &question) override;
    void showError(const QString &text) override;
    void showStartupError(const QString &text) override;
    std::optional<QString> input(const QString &title, const QString &prompt, const QString &value,
                                 int maxLength) override;
    std::optional<QString> inputWithNote(const QString &title, const QString &prompt,
                                         const QString &value, const QString &note) override;
    std::optional<FontChoice> chooseFont(const FontChoice &initial) override;
    std::optional<QColor> chooseColor(const QColor &initial) override;
    std::optional<FileChoice> openFileName(const FileRequest &request) override;
    std::optional<FileChoice> saveFileName(const FileRequest &request) override;
    bool pageSetup(QPrinter &printer, PageMargins &margins, MeasureUnit unit) override;
    bool printPreview(QPrinter &printer, const PagePainter &paint) override;
};

// A file type in the file dialog's own form: the description as the user
// sees it, followed by the patterns the dialog matches (shown hidden).
QString qtNameFilter(const FileType &type);

// The error text as the error box shows it: a full stop is appended when the
// last character sorts after '.'.
QString errorBoxText(const QString &text);

// Runs a handler; a platform error ends it and is shown in the error box.
// Returns false when the handler ended with an error.
bool runGuarded(const std::function<void()> &handler);

// Whether enough file handles are left for a command that opens files, a
// dialog or another program (Qt's dialogs need several, and libraries that
// run out abort the program). When not, says so and returns false: the
// command is not run and nothing changes.
bool fileHandlesLeft();
