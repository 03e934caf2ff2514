// Handlers of the document file commands: New, Open, Reload, Reopen with
// Encoding, Save As, Exit, the save-changes prompt, the notice of a file
// changed on disk, backups and the standard extensions.

#include "app/mainform.h"
#include "base/appinfo.h"
#include "base/filecontent.h"
#include "base/largepages.h"
#include "base/nativepath.h"
#include "base/platformerror.h"
#include "document/codepage.h"
#include "document/documentsave.h"
#include "document/encodingchoice.h"
#include "settings/settings.h"
#include "ui_mainform.h"
#include "widgets/editorjournal.h"
#include "widgets/progressfeedback.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString SaveQuestion = QStringLiteral("The Text has Changed - Save Yes or No?");
const QString DefaultExtension = QStringLiteral("Txt");
const QString NotFoundText = QStringLiteral("File \"%1\" File Not Found!");

QsciScintilla::EolMode eolMode(LineBreak lineBreak) {
    switch (lineBreak) {
    case LineBreak::Lf:
        return QsciScintilla::EolUnix;
    case LineBreak::Cr:
        return QsciScintilla::EolMac;
    case LineBreak::CrLf:
        break;
    }
    return QsciScintilla::EolWindows;
}

// Only regular files hold a document: reading a pipe or a device may never
// end, and saving over one would not store the text.
QString notRegularText(const QString &path, bool save) {
    return save ? QStringLiteral("\"%1\" is not a regular file - the text cannot be saved there.")
                      .arg(displayPath(path))
                : QStringLiteral("\"%1\" is not a regular file - it cannot be opened.")
                      .arg(displayPath(path));
}

QString cannotOpenText(const QString &path) {
    return QStringLiteral("Cannot open file %1").arg(displayPath(path));
}

QString fileNameOf(const QString &path) {
    const QString shown = displayPath(path);
    return shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1);
}

// Opens path for reading without waiting on a pipe with no writer, and only
// if it is a regular file. Returns false with the message to show.
bool openRegularFile(QFile &file, const QString &path, QString *message) {
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        if (fd >= 0)
            ::close(fd);
        *message = cannotOpenText(path);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        *message = notRegularText(path, false);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *message = cannotOpenText(path);
        return false;
    }
    return true;
}
} // namespace

bool TMainForm::OpenDocumentFile(const QString &path, const QString &notFoundText,
                                 const std::optional<EncodingChoice> &reading) {
    const NativeFileStatus status = fileStatus(path);
    if (!status.exists || status.folder) {
        // The system's reason on a line of its own where "not found" does
        // not say it all: a folder, a name too long, a folder not entered.
        const int error = status.folder ? EISDIR : status.error;
        QString text = notFoundText.arg(displayPath(path));
        if (error != 0 && error != ENOENT)
            text += QLatin1Char('\n') + QString::fromLocal8Bit(::strerror(error));
        Prompts::current().showMessage(text);
        return false;
    }
    if (!status.regular) {
        Prompts::current().showMessage(notRegularText(path, false));
        return false;
    }
    LoadDocument(path, reading);
    return true;
}

bool TMainForm::EditorEmpty() const { return editor()->length() == 0; }

// Deliberate: an empty text is never offered for saving, changed or not: no text is lost.
bool TMainForm::DocumentChanged() const { return editor()->isModified() && editor()->length() > 0; }

void TMainForm::setDocumentFormat(const DocumentFormat &format) {
    m_format = format;
    m_journal->journal.formatChanged(format);
    editor()->setEolMode(eolMode(format.lineBreak));
}

void TMainForm::LoadDocument(const QString &path, const std::optional<EncodingChoice> &reading) {
    QFile file;
    QString failure;
    if (!openRegularFile(file, path, &failure)) {
        // Another kind of file took the name since it was checked: nothing changes.
        const NativeFileStatus status = fileStatus(path);
        if (status.exists && !status.regular) {
            Prompts::current().showMessage(failure);
            return;
        }
        // Deliberate: the caption names the file before its text is read, also when the read
        // is refused: it tells which file the error is about, and the old text stays.
        setWindowTitle(displayPath(path));
        throw PlatformError(failure);
    }
    setWindowTitle(displayPath(path));
    // The file as it was before reading, for the journal: a change while it
    // is read makes the journal's base differ from it, never the reverse.
    struct stat before {};
    const bool stamped = ::fstat(file.handle(), &before) == 0;
    // Half the bar for reading, half for filling the Editor.
    ProgressFeedback progress(statusBar(), QStringLiteral("Loading %1").arg(fileNameOf(path)));
    const qint64 expected = qMax<qint64>(file.size(), 1);
    QByteArray bytes;
    bytes.reserve(file.size() + (4 << 20)); // room for the last, partly filled block
    adviseHugePages(bytes);
    constexpr qint64 Block = 4 << 20;
    for (;;) {
        const qsizetype start = bytes.size();
        bytes.resize(start + Block);
        const qint64 got = file.read(bytes.data() + start, Block);
        if (got < 0)
            throw PlatformError(cannotOpenText(path));
        bytes.resize(start + got);
        if (got == 0)
            break;
        progress(qMin(bytes.size(), expected), 2 * expected);
    }
    // Everything is read before the Editor changes: a failed read keeps the old text.
    const quint64 fileHash = contentHash(bytes);
    std::optional<DecodedText> chosen;
    if (reading) {
        chosen = decodeAs(std::move(bytes), reading->encoding, singleBytePage(reading->codePage));
        if (!chosen) {
            Prompts::current().showMessage(
                QStringLiteral("\"%1\" is not %2 text - it cannot be reopened in that encoding.")
                    .arg(displayPath(path), QString(reading->caption).remove(QLatin1Char('&'))));
            return;
        }
        chosen->format.codePage = reading->codePage;
    }
    DecodedText text =
        chosen ? std::move(*chosen) : decodeFile(std::move(bytes), legacyAnsiCodePage());
    const qint64 size = text.utf8.size();
    editor()->setTextBytes(text.utf8, [&](qint64 done, qint64 total) {
        progress(size + (total ? done * size / total : size), 2 * size);
    });
    setDocumentFormat(text.format);
    editor()->setModified(false);
    m_reading = reading;
    beginJournal(path, text.utf8, fileHash,
                 stamped ? std::optional<qint64>(before.st_size) : std::nullopt,
                 stamped ? std::optional<qint64>(qint64(before.st_mtim.tv_sec) * 1000000000 +
                                                 before.st_mtim.tv_nsec)
                         : std::nullopt);
}

void TMainForm::beginJournal(const QString &path, QByteArrayView text, quint64 fileHash,
                             std::optional<qint64> stampedSize, std::optional<qint64> stampedTime) {
    journal::Header base;
    base.format = m_format;
    if (!path.isEmpty()) {
        base.path = nativePath(absolutePath(path));
        // Recovery reads the file as it was read or written here, whatever Open would make of it.
        base.file =
            fileStampOf(base.path, text, singleBytePage(m_format.codePage).name(), fileHash);
        base.file->decodedAs = m_format.encoding;
        if (stampedSize && stampedTime) {
            base.file->size = *stampedSize;
            base.file->modifiedNs = *stampedTime;
        }
    }
    m_journal->journal.begin(base);
    setDocumentFile(path, base.file);
}

void TMainForm::setDocumentFile(const QString &path,
                                const std::optional<journal::FileStamp> &stamp) {
    m_documentFile = path;
    m_diskChange.reset(stamp);
    // An Untitled text has no file to read again.
    m_ui->FileReloadItem->setEnabled(!path.isEmpty());
    m_ui->ReopenWithEncoding->menuAction()->setEnabled(!path.isEmpty());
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

// The save steps: backup copy, write, modified flag. False when nothing was
// written because the user would not have the encoding changed. as: the
// format to write in, the document's own by default; lineBreaks: every line
// break made that kind, in the file and in the Editor.
bool TMainForm::saveDocumentTo(const QString &path, const std::optional<DocumentFormat> &as,
                               std::optional<LineBreak> lineBreaks) {
    const NativeFileStatus target = fileStatus(path);
    if ((target.exists || target.link) && !target.regular) {
        Prompts::current().showMessage(notRegularText(path, true));
        return false;
    }
    if (!mayOverwriteDocumentFile(path))
        return false;
    DocumentFormat format = as.value_or(m_format);
    QByteArray converted;
    if (lineBreaks) {
        format.lineBreak = *lineBreaks;
        converted = withLineBreaks(editor()->textBytes(), *lineBreaks);
    }
    const QByteArrayView text = lineBreaks ? QByteArrayView(converted) : editor()->textBytes();
    std::optional<QByteArray> bytes = encodeText(text, format, singleBytePage(format.codePage));
    if (!bytes) {
        const QString name = encodingName(format, legacyAnsiCodePage().name());
        const QString question =
            format.encoding == TextEncoding::LegacyAnsi
                ? QStringLiteral(
                      "The Text holds characters that code page %1 cannot store - Save as UTF-8?")
                      .arg(name)
                : QStringLiteral("The Text holds characters that %1 cannot store - Save as UTF-8?")
                      .arg(name);
        if (Prompts::current().confirm(question) != Prompts::Answer::Yes)
            return false;
        format.encoding = TextEncoding::Utf8;
        format.byteOrderMark = false;
        format.codePage.clear();
        bytes = encodeText(text, format, legacyAnsiCodePage());
    }
    ProgressFeedback progress(statusBar(), QStringLiteral("Saving %1").arg(fileNameOf(path)));
    // Should the program end before the new journal begins, the next start
    // tells by this hash that the file holds every change.
    const quint64 hash = contentHash(*bytes);
    m_journal->journal.saving(hash, bytes->size(), nativePath(absolutePath(path)));
    // Deliberate: a backup that cannot be made stays unreported and does not stop the save.
    saveDocumentFile(path, *bytes, FBackup,
                     [&progress](qint64 done, qint64 total) { progress(done, total); });
    if (lineBreaks && converted != editor()->textBytes()) {
        // The Editor takes the line breaks written, as one step Undo takes back; the
        // journal begins on the saved text below.
        m_journal->paused = true;
        const auto resume = qScopeGuard([this] { m_journal->paused = false; });
        editor()->convertEols(eolMode(*lineBreaks));
        editor()->settleChanges();
    }
    // A file written in another encoding than it was reopened in is read
    // as Open finds it from now on.
    if (m_reading && (format.encoding != m_format.encoding || format.codePage != m_format.codePage))
        m_reading.reset();
    setDocumentFormat(format);
    editor()->setModified(false);
    // The saved file is the journal's base now; a failed save keeps the journal.
    beginJournal(path, editor()->textBytes(), hash);
    return true;
}

bool TMainForm::mayOverwriteDocumentFile(const QString &path) {
    if (m_documentFile.isEmpty())
        return true;
    const QByteArray native = nativePath(absolutePath(path));
    if (native != nativePath(absolutePath(m_documentFile)) ||
        m_diskChange.compare(native) != DiskChange::Changed)
        return true;
    return Prompts::current().confirm(
               QStringLiteral("File \"%1\" has changed on disk - Save over it anyway?")
                   .arg(displayPath(path))) == Prompts::Answer::Yes;
}

std::optional<TMainForm::SaveChoice> TMainForm::askSaveName(bool saveAs) {
    if (saveAs)
        m_saveFilter = fileDialogFilter(FExtensions);
    // Deliberate: the proposed name is the caption, "Untitled - Vornemo" for a new text; the
    // save-changes question offers the first list of types until Save As rebuilds it.
    Prompts::FileRequest request{parseFilter(m_saveFilter), m_saveTypeIndex, windowTitle(),
                                 DefaultExtension};
    // Save As offers the encodings and line breaks; the save-changes question keeps the format.
    const QByteArray ansiPage = legacyAnsiCodePage().name();
    const QList<EncodingChoice> encodings =
        saveAs ? encodingChoices(true) : QList<EncodingChoice>();
    for (const EncodingChoice &encoding : encodings)
        request.encodings.append(encoding.caption);
    request.encodingIndex = int(qMax<qsizetype>(0, choiceOf(encodings, m_format, ansiPage)));
    const auto choice = Prompts::current().saveFileName(request);
    if (!choice)
        return std::nullopt;
    m_saveTypeIndex = choice->typeIndex;
    SaveChoice save{choice->path, std::nullopt, choice->lineBreak};
    if (choice->encodingIndex >= 0 && choice->encodingIndex < encodings.size())
        save.format = savedFormat(m_format, encodings[choice->encodingIndex], ansiPage);
    return save;
}

bool TMainForm::QuerySave() {
    if (!DocumentChanged())
        return true;
    switch (Prompts::current().confirm(SaveQuestion)) {
    case Prompts::Answer::No:
        return true;
    case Prompts::Answer::Dismissed:
        return false;
    case Prompts::Answer::Yes:
        break;
    }
    const std::optional<SaveChoice> choice = askSaveName(false);
    if (!choice || !saveDocumentTo(choice->path))
        return false;
    // The saved file is the document from now on.
    setWindowTitle(displayPath(choice->path));
    editor()->setFocus();
    return true;
}

void TMainForm::FileNewItemClick() {
    if (!QuerySave())
        return;
    // An ordinary deletion: Undo brings the old text back. The text left
    // is given up: its journal ends, and the new one starts empty.
    m_journal->paused = true;
    const auto resume = qScopeGuard([this] { m_journal->paused = false; });
    editor()->selectAll();
    editor()->removeSelectedText();
    editor()->settleChanges();
    m_journal->paused = false;
    editor()->setModified(false);
    setWindowTitle(UntitledCaption);
    setDocumentFormat(DocumentFormat{});
    beginJournal(QString(), {});
    editor()->setFocus();
}

void TMainForm::OpenDroppedFile(const QString &path) {
    if (!QuerySave())
        return;
    auto focus = qScopeGuard([this] { editor()->setFocus(); });
    OpenDocumentFile(path, NotFoundText);
}

void TMainForm::FileOpenItemClick() {
    if (!QuerySave())
        return;
    auto focus = qScopeGuard([this] { editor()->setFocus(); });
    // Names without an extension are common here, so the Open dialog adds none.
    const Prompts::FileRequest request{parseFilter(fileDialogFilter(FExtensions)), m_openTypeIndex,
                                       m_openFileName, QString()};
    const auto choice = Prompts::current().openFileName(request);
    if (!choice)
        return;
    m_openTypeIndex = choice->typeIndex;
    m_openFileName = choice->path;
    OpenDocumentFile(choice->path, NotFoundText);
}

void TMainForm::FileReloadItemClick() {
    // An Untitled text has no file to read (the item is disabled then).
    if (m_documentFile.isEmpty() || !QuerySave())
        return;
    auto focus = qScopeGuard([this] { editor()->setFocus(); });
    reloadDocument();
}

void TMainForm::reloadDocument() {
    const TRichEdit::Place place = editor()->place();
    // The load of Open: a fresh undo history, the journal begun anew; a
    // file reopened in a chosen encoding is read in it again.
    if (OpenDocumentFile(m_documentFile, NotFoundText, m_reading))
        editor()->setPlace(place);
}

void TMainForm::ApplicationActivate() {
    // Not before the command-line file is loaded, nor over a dialog the
    // user is in, nor twice for one change.
    if (!m_openingFinished || m_documentFile.isEmpty() || m_askingAboutDisk ||
        QApplication::activeModalWidget())
        return;
    m_askingAboutDisk = true;
    const auto asked = qScopeGuard([this] { m_askingAboutDisk = false; });
    const QString shown = displayPath(m_documentFile);
    switch (m_diskChange.notice(nativePath(absolutePath(m_documentFile)))) {
    case DiskChange::Unchanged:
        return;
    case DiskChange::Removed:
        // The text is all that is left of the file: the close query offers it for saving.
        editor()->setModified(true);
        Prompts::current().showMessage(
            QStringLiteral("File \"%1\" is no longer on disk - save the text to keep it.")
                .arg(shown));
        return;
    case DiskChange::Changed:
        break;
    }
    QString question = QStringLiteral("File \"%1\" has changed on disk - Reload it?").arg(shown);
    if (editor()->isModified())
        question += QStringLiteral("\nThe unsaved changes would be lost.");
    if (Prompts::current().confirm(question) != Prompts::Answer::Yes) {
        m_diskChange.keepText();
        return;
    }
    auto focus = qScopeGuard([this] { editor()->setFocus(); });
    reloadDocument();
}

// Deliberate: there is no plain Save. Ctrl+S and the save tool button come here too, and the
// dialog proposes the document's own path, so Enter saves over the file after a question.
void TMainForm::FileSaveAsItemClick() {
    auto focus = qScopeGuard([this] { editor()->setFocus(); });
    const std::optional<SaveChoice> choice = askSaveName(true);
    if (!choice || !saveDocumentTo(choice->path, choice->format, choice->lineBreak))
        return;
    setWindowTitle(displayPath(choice->path));
}

void TMainForm::ReopenWithEncodingClick(const EncodingChoice &choice) {
    // An Untitled text has no file to read again (the menu is disabled then).
    if (m_documentFile.isEmpty() || !QuerySave())
        return;
    auto focus = qScopeGuard([this] { editor()->setFocus(); });
    // The save question may have saved the text under another name: that file is the document.
    OpenDocumentFile(m_documentFile, NotFoundText, choice);
}

void TMainForm::FileExitItemClick() {
    close();
    editor()->setFocus();
}

void TMainForm::BackupClick() {
    // Deliberate: decided from FBackup, not from the check mark, which the menu item may
    // already have turned; FBackup has not.
    const bool on = !FBackup;
    m_ui->Backup->setChecked(on);
    FBackup = on;
    Settings().set(Setting::Backup, on);
}

void TMainForm::DateierweiterungenClick() {
    Settings settings;
    FExtensions = settings.value(Setting::Extensions, FExtensions);
    const std::optional<QString> typed = Prompts::current().input(
        QStringLiteral("Enter Standard Extensions"),
        QStringLiteral("Separate with a Semi-Colon, i.e.: *.txt;*.c;*.h"), FExtensions, 255);
    FExtensions = typed.value_or(FExtensions);
    // Deliberate: written back also on Cancel, as read above; the store holds what the box showed.
    settings.set(Setting::Extensions, FExtensions);
}
