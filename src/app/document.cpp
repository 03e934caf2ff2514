#include "app/document.h"

#include "base/appinfo.h"
#include "base/filecontent.h"
#include "base/memoryroom.h"
#include "base/nativepath.h"
#include "base/platformerror.h"
#include "base/statefolder.h"
#include "document/codepage.h"
#include "document/documentfile.h"
#include "document/documentsave.h"
#include "document/journalrecovery.h"
#include "document/safetycopy.h"
#include "widgets/editorjournal.h"
#include "widgets/progressfeedback.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

#include <QApplication>
#include <QScopeGuard>
#include <QWidget>

#include <cerrno>
#include <cstring>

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

QString fileNameOf(const QString &path) {
    const QString shown = displayPath(path);
    return shown.mid(shown.lastIndexOf(QLatin1Char('/')) + 1);
}
} // namespace

Document::Document(DocumentWindow window) : m_window(std::move(window)) {
    // Every change goes to the journal; a thread of its own flushes it to
    // the disk soon after, and at once when the program loses the focus.
    m_journal = std::make_unique<EditorJournal>(m_window.editor, stateFolder);
    m_journal->journal.onFailure = m_window.unprotected;
    m_journal->journal.begin(journal::Header{});
    setFile(QString(), std::nullopt);
    m_window.editor->setChangeListener(m_journal.get());
}

Document::~Document() {
    // The journal stays on disk: only the clean ends remove it.
    m_window.editor->setChangeListener(nullptr);
}

void Document::syncJournal() { m_journal->journal.sync(); }

void Document::endJournal() { m_journal->journal.end(); }

bool Document::isTextEmpty() const { return m_window.editor->textBytes().isEmpty(); }

// Deliberate: an empty text is never offered for saving, changed or not: no text is lost.
bool Document::isChanged() const {
    return m_window.editor->isModified() && !m_window.editor->textBytes().isEmpty();
}

void Document::setFileFormat(const DocumentFormat &format) {
    m_format = format;
    m_journal->journal.formatChanged(format);
    m_window.editor->setEolMode(eolMode(format.lineBreak));
}

void Document::setCaption(const QString &caption) { m_window.window->setWindowTitle(caption); }

bool Document::openFile(const QString &path, const QString &notFoundText,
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
        Prompts::current().showMessage(notRegularToOpenText(path));
        return false;
    }
    load(path, reading);
    return true;
}

void Document::load(const QString &path, const std::optional<EncodingChoice> &reading) {
    DocumentFile file(path);
    if (!file.opened()) {
        // Another kind of file took the name since it was checked: nothing changes.
        const NativeFileStatus status = fileStatus(path);
        if (status.exists && !status.regular) {
            Prompts::current().showMessage(file.message());
            return;
        }
        // Deliberate: the caption names the file before its text is read, also when the read
        // is refused: it tells which file the error is about, and the old text stays.
        setCaption(displayPath(path));
        throw PlatformError(file.message());
    }
    // A file that cannot fit is refused before a byte is read: the
    // out-of-memory killer would end the program, unsaved text and all.
    const std::optional<qint64> room = memoryroom::room();
    const qint64 needed = memoryToLoad(file.stamp().size);
    if (room && needed > *room) {
        Prompts::current().showMessage(tooLargeToOpenText(path, needed, *room));
        return;
    }
    const QString caption = m_window.window->windowTitle();
    setCaption(displayPath(path));
    // Half the bar for reading, half for filling the Editor.
    ProgressFeedback progress(m_window.statusBar,
                              QStringLiteral("Loading %1").arg(fileNameOf(path)),
                              ProgressFeedback::Cancel::Yes);
    try {
        takeFile(path, file, reading, progress);
    } catch (const ProgressCancelled &) {
        // The Editor, the journal and the file stay those of the old text.
        setCaption(caption);
    } catch (const NotInEncoding &) {
        setCaption(caption);
        Prompts::current().showMessage(
            QStringLiteral("\"%1\" is not %2 text - it cannot be reopened in that encoding.")
                .arg(displayPath(path), QString(reading->caption).remove(QLatin1Char('&'))));
    }
}

void Document::takeFile(const QString &path, DocumentFile &file,
                        const std::optional<EncodingChoice> &reading, ProgressFeedback &progress) {
    quint64 fileHash = 0;
    DocumentFormat format;
    // The file goes into the Editor block by block, with no copy beside it;
    // a read that fails or is cancelled leaves the old text in place.
    m_window.editor->loadTextBytes(
        file.stamp().size,
        [&](const TRichEdit::Append &append) {
            file.readBlocks(append, [&progress](qint64 done, qint64 expected) {
                progress(done, 2 * expected);
            });
        },
        [&](QByteArrayView in) -> std::optional<QByteArray> {
            fileHash = contentHash(in);
            // Decoded in place: a UTF-8 file's text is its own bytes, the same array.
            const QByteArray bytes = QByteArray::fromRawData(in.data(), in.size());
            std::optional<DecodedText> text;
            if (reading) {
                text = decodeAs(bytes, reading->encoding, singleBytePage(reading->codePage));
                if (!text)
                    throw NotInEncoding{};
                text->format.codePage = reading->codePage;
            } else {
                text = decodeFile(bytes, legacyAnsiCodePage());
            }
            format = text->format;
            if (text->utf8.constData() == in.data() && text->utf8.size() == in.size())
                return std::nullopt;
            // Detached from the Editor's bytes, which go with their document.
            text->utf8.detach();
            return std::move(text->utf8);
        },
        [&](qint64 done, qint64 total) { progress(total + done, 2 * qMax<qint64>(total, 1)); });
    setFileFormat(format);
    m_window.editor->setModified(false);
    m_reading = reading;
    beginJournal(path, m_window.editor->textBytes(), fileHash, file.stamp());
    if (m_window.fileUsed)
        m_window.fileUsed(absolutePath(path));
}

void Document::beginJournal(const QString &path, QByteArrayView text, quint64 fileHash,
                            const std::optional<journal::FileStamp> &read) {
    journal::Header base;
    base.format = m_format;
    if (!path.isEmpty()) {
        base.path = nativePath(absolutePath(path));
        // Recovery reads the file as it was read or written here, whatever Open would make of it.
        base.file =
            fileStampOf(base.path, text, singleBytePage(m_format.codePage).name(), fileHash);
        base.file->decodedAs = m_format.encoding;
        if (read) {
            base.file->size = read->size;
            base.file->modifiedNs = read->modifiedNs;
        }
    }
    m_journal->journal.begin(base);
    setFile(path, base.file);
}

void Document::setFile(const QString &path, const std::optional<journal::FileStamp> &stamp) {
    m_file = path;
    m_diskChange.reset(stamp);
    m_watch.watch(path.isEmpty() ? QString() : absolutePath(path));
    // An Untitled text has no file to read again.
    if (m_window.fileCommands)
        m_window.fileCommands(!path.isEmpty());
}

// The save steps: backup copy, write, modified flag. False when nothing was
// written because the user would not have the encoding changed. as: the
// format to write in, the document's own by default; lineBreaks: every line
// break made that kind, in the file and in the Editor.
bool Document::saveTo(const QString &path, const std::optional<DocumentFormat> &as,
                      std::optional<LineBreak> lineBreaks) {
    const NativeFileStatus target = fileStatus(path);
    if ((target.exists || target.link) && !target.regular) {
        Prompts::current().showMessage(notRegularToSaveText(path));
        return false;
    }
    // Written over, such a file would keep at most what the kernel takes
    // from the text, which would then count as saved.
    if (const QString kernel = target.regular ? pseudoFileSystemOf(path) : QString();
        !kernel.isEmpty()) {
        Prompts::current().showMessage(pseudoFileToSaveText(path, kernel));
        return false;
    }
    if (!mayOverwrite(path))
        return false;
    TRichEdit *editor = m_window.editor;
    DocumentFormat format = as.value_or(m_format);
    QByteArray converted;
    if (lineBreaks) {
        format.lineBreak = *lineBreaks;
        converted = withLineBreaks(editor->textBytes(), *lineBreaks);
    }
    const QByteArrayView text = lineBreaks ? QByteArrayView(converted) : editor->textBytes();
    const std::optional<QByteArray> bytes = encodeForSave(text, format);
    if (!bytes)
        return false;
    ProgressFeedback progress(m_window.statusBar,
                              QStringLiteral("Saving %1").arg(fileNameOf(path)));
    // Should the program end before the new journal begins, the next start
    // tells by this hash that the file holds every change.
    const quint64 hash = contentHash(*bytes);
    m_journal->journal.saving(hash, bytes->size(), nativePath(absolutePath(path)));
    // Deliberate: a backup that cannot be made stays unreported and does not stop the save.
    saveDocumentFile(pathWithinReach(path), *bytes, m_window.backups(),
                     [&progress](qint64 done, qint64 total) { progress(done, total); });
    if (lineBreaks && converted != editor->textBytes())
        takeSavedLineBreaks(*lineBreaks);
    // A file written in another encoding than it was reopened in is read
    // as Open finds it from now on.
    if (m_reading && (format.encoding != m_format.encoding || format.codePage != m_format.codePage))
        m_reading.reset();
    setFileFormat(format);
    editor->setModified(false);
    // The saved file is the journal's base now; a failed save keeps the journal.
    beginJournal(path, editor->textBytes(), hash);
    if (m_window.fileUsed)
        m_window.fileUsed(absolutePath(path));
    return true;
}

std::optional<QByteArray> Document::encodeForSave(QByteArrayView text, DocumentFormat &format) {
    std::optional<QByteArray> bytes = encodeText(text, format, singleBytePage(format.codePage));
    if (bytes)
        return bytes;
    const QString name = encodingName(format, legacyAnsiCodePage().name());
    const QString question =
        format.encoding == TextEncoding::LegacyAnsi
            ? QStringLiteral(
                  "The Text holds characters that code page %1 cannot store - Save as UTF-8?")
                  .arg(name)
            : QStringLiteral("The Text holds characters that %1 cannot store - Save as UTF-8?")
                  .arg(name);
    if (Prompts::current().confirm(question) != Prompts::Answer::Yes)
        return std::nullopt;
    format.encoding = TextEncoding::Utf8;
    format.byteOrderMark = false;
    format.codePage.clear();
    return encodeText(text, format, legacyAnsiCodePage());
}

void Document::takeSavedLineBreaks(LineBreak lineBreak) {
    // The journal begins on the saved text after this.
    m_journal->paused = true;
    const auto resume = qScopeGuard([this] { m_journal->paused = false; });
    m_window.editor->convertEols(eolMode(lineBreak));
    m_window.editor->settleChanges();
}

bool Document::mayOverwrite(const QString &path) {
    if (m_file.isEmpty())
        return true;
    const QByteArray native = nativePath(absolutePath(path));
    if (native != nativePath(absolutePath(m_file)) ||
        m_diskChange.compare(native) != DiskChange::Changed)
        return true;
    return Prompts::current().confirm(
               QStringLiteral("File \"%1\" has changed on disk - Save over it anyway?")
                   .arg(displayPath(path))) == Prompts::Answer::Yes;
}

std::optional<Document::SaveChoice> Document::askSaveName(bool saveAs) {
    if (saveAs)
        m_saveFilter = fileDialogFilter(m_window.extensions());
    // Deliberate: the proposed name is the caption, "Untitled - Vornemo" for a new text; the
    // save-changes question offers the first list of types until Save As rebuilds it.
    Prompts::FileRequest request{parseFilter(m_saveFilter), m_saveTypeIndex,
                                 m_window.window->windowTitle(), DefaultExtension};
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

bool Document::querySave() {
    if (!isChanged())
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
    if (!choice || !saveTo(choice->path))
        return false;
    // The saved file is the document from now on.
    setCaption(displayPath(choice->path));
    m_window.editor->setFocus();
    return true;
}

void Document::newText() {
    if (!querySave())
        return;
    TRichEdit *editor = m_window.editor;
    // An ordinary deletion: Undo brings the old text back. The text left
    // is given up: its journal ends, and the new one starts empty.
    m_journal->paused = true;
    const auto resume = qScopeGuard([this] { m_journal->paused = false; });
    editor->selectAll();
    editor->removeSelectedText();
    editor->settleChanges();
    m_journal->paused = false;
    editor->setModified(false);
    setCaption(UntitledCaption);
    setFileFormat(DocumentFormat{});
    beginJournal(QString(), {});
    editor->setFocus();
}

void Document::openDropped(const QString &path) {
    if (!querySave())
        return;
    auto focus = qScopeGuard([this] { m_window.editor->setFocus(); });
    openFile(path, NotFoundText);
}

void Document::openWithDialog() {
    if (!querySave())
        return;
    auto focus = qScopeGuard([this] { m_window.editor->setFocus(); });
    // Names without an extension are common here, so the Open dialog adds none.
    const Prompts::FileRequest request{parseFilter(fileDialogFilter(m_window.extensions())),
                                       m_openTypeIndex, m_openFileName, QString()};
    const auto choice = Prompts::current().openFileName(request);
    if (!choice)
        return;
    m_openTypeIndex = choice->typeIndex;
    m_openFileName = choice->path;
    openFile(choice->path, NotFoundText);
}

void Document::reload() {
    // An Untitled text has no file to read (the item is disabled then).
    if (m_file.isEmpty() || !querySave())
        return;
    auto focus = qScopeGuard([this] { m_window.editor->setFocus(); });
    readAgain();
}

void Document::reopen(const EncodingChoice &choice) {
    // An Untitled text has no file to read again (the menu is disabled then).
    if (m_file.isEmpty() || !querySave())
        return;
    auto focus = qScopeGuard([this] { m_window.editor->setFocus(); });
    // The save question may have saved the text under another name: that file is the document.
    openFile(m_file, NotFoundText, choice);
}

void Document::readAgain() {
    const TRichEdit::Place place = m_window.editor->place();
    // The load of Open: a fresh undo history, the journal begun anew; a
    // file reopened in a chosen encoding is read in it again.
    if (openFile(m_file, NotFoundText, m_reading))
        m_window.editor->setPlace(place);
}

void Document::noticeDiskChange() {
    // Not over a dialog the user is in, nor twice for one change.
    if (m_file.isEmpty() || m_askingAboutDisk || QApplication::activeModalWidget())
        return;
    m_askingAboutDisk = true;
    const auto asked = qScopeGuard([this] { m_askingAboutDisk = false; });
    const QString shown = displayPath(m_file);
    switch (m_diskChange.notice(nativePath(absolutePath(m_file)))) {
    case DiskChange::Unchanged:
        return;
    case DiskChange::Removed:
        // The text is all that is left of the file: the close query offers it for saving.
        m_window.editor->setModified(true);
        Prompts::current().showMessage(
            QStringLiteral("File \"%1\" is no longer on disk - save the text to keep it.")
                .arg(shown));
        return;
    case DiskChange::Changed:
        break;
    }
    QString question = QStringLiteral("File \"%1\" has changed on disk - Reload it?").arg(shown);
    if (m_window.editor->isModified())
        question += QStringLiteral("\nThe unsaved changes would be lost.");
    if (Prompts::current().confirm(question) != Prompts::Answer::Yes) {
        m_diskChange.keepText();
        return;
    }
    auto focus = qScopeGuard([this] { m_window.editor->setFocus(); });
    readAgain();
}

// Deliberate: there is no plain Save. Ctrl+S and the save tool button come here too, and the
// dialog proposes the document's own path, so Enter saves over the file after a question.
void Document::saveAs() {
    auto focus = qScopeGuard([this] { m_window.editor->setFocus(); });
    const std::optional<SaveChoice> choice = askSaveName(true);
    if (!choice || !saveTo(choice->path, choice->format, choice->lineBreak))
        return;
    setCaption(displayPath(choice->path));
}

void Document::adoptRecoveredText(const QByteArray &text, const DocumentFormat &format,
                                  const QString &path) {
    // Nothing is written to the file until the user saves: the text is a
    // changed document under its old name, and a journal of this run holds
    // it from now on.
    m_window.editor->setTextBytes(text);
    setFileFormat(format);
    setCaption(path.isEmpty() ? UntitledCaption : displayPath(path));
    const QByteArray native = path.isEmpty() ? QByteArray() : nativePath(path);
    m_journal->journal.begin(journal::Header{native, format, std::nullopt}, true);
    // No file holds this text: nothing to compare on disk, Reload reads the file anew.
    setFile(path, std::nullopt);
    m_window.editor->setModified(true);
    m_window.editor->setFocus();
}
