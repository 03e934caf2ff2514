/*
 * Settles with the user, one prompt at a time, what earlier runs left behind. ask() drives it: it
 * names the files that could not be removed, scans the journals against the leftover safety
 * copies, offers the text of the journals, then the copies, and last deals with the unreadable
 * journals. The two offer methods only put together a question, a text and a path; askToRecover()
 * asks, hands the text to the document and discards the journal. The order matters, because the
 * journals still held after their offers decide which copies may be asked about. A false from an
 * offer ends the journal loop, but not the reports after it.
 */
#include "app/recoveryoffer.h"

#include "app/document.h"
#include "base/nativepath.h"
#include "base/statefolder.h"
#include "document/safesave.h"
#include "widgets/prompts.h"

#include <QDateTime>
#include <QScopeGuard>

#include <cstring>
#include <unistd.h>

namespace {
QByteArray lineBreakBytes(LineBreak lineBreak) {
    switch (lineBreak) {
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    // CrLf leaves the switch for the return below it, so a value outside the three also gives CR
    // LF and no path ends without a result.
    case LineBreak::CrLf:
        break;
    }
    return "\r\n";
}

// The inserted pieces under a line that says what they are, one per line.
QByteArray labelledPieces(const QString &label, const QList<QByteArray> &pieces,
                          LineBreak lineBreak) {
    const QByteArray eol = lineBreakBytes(lineBreak);
    // The label and each piece end in a line break: label "L" with pieces "a" and "b" under Lf
    // gives "L\na\nb\n". Without pieces only the label line remains.
    QByteArray text = label.toUtf8() + eol;
    for (const QByteArray &piece : pieces)
        text += piece + eol;
    return text;
}

// The same file, whichever way its name was written down: the journal
// keeps the name as opened, a safety copy the file that links lead to.
bool sameFile(QByteArrayView journalPath, const QString &copiedFile) {
    // The plain comparison comes first, so links are followed only when the two names differ as
    // written.
    const QByteArray copied = nativePath(copiedFile);
    return journalPath == copied ||
           nativePath(absolutePath(followLinks(pathFromNative(journalPath.toByteArray())))) ==
               copied;
}
} // namespace

void RecoveryOffer::ask() {
    reportUnremoved(removeUnfinishedFiles());
    const QList<LeftoverCopy> leftovers = leftoverSafetyCopies();
    // The callback answers the scan with the copies made of a journal's file: none, one or
    // several, in the order of leftovers.
    JournalScan scan = abandonedJournals(stateFolder(), [&leftovers](QByteArrayView path) {
        QStringList copies;
        for (const LeftoverCopy &leftover : leftovers)
            if (sameFile(path, leftover.file))
                copies.append(leftover.copy);
        return copies;
    });
    // Runs on every way out of ask(), an exception included, and only after the last report.
    // Declared after scan, it is destroyed before it, so the reference still holds.
    const auto release = qScopeGuard([&scan] {
        for (AbandonedJournal &journal : scan.found)
            releaseJournal(journal);
    });
    // The text first: a copy of old bytes may be what it is rebuilt on.
    for (AbandonedJournal &journal : scan.found)
        if (!(journal.text ? offerRecoveredText(journal) : offerRebuiltText(journal)))
            break;
    // A copy that a journal kept for the next start is built on stays
    // unasked until then.
    QStringList needed;
    // A journal counts as still held while its fd is not negative. Journals that the loop above
    // never reached because of its break are looked at here too, so their base copies are not
    // offered for deletion.
    for (const AbandonedJournal &journal : scan.found)
        if (journal.fd >= 0 && !journal.baseCopy.isEmpty())
            needed.append(journal.baseCopy);
    for (const LeftoverCopy &leftover : leftovers)
        if (!needed.contains(leftover.copy))
            reportLeftoverCopy(leftover);
    reportUnreadable(scan);
}

namespace {
QString documentName(const AbandonedJournal &journal) {
    return journal.header.path.isEmpty() ? QStringLiteral("Untitled")
                                         : displayPath(pathFromNative(journal.header.path));
}

// The stored milliseconds since the epoch are shown in local time, on a 24-hour clock.
QString lastChange(const AbandonedJournal &journal) {
    return QDateTime::fromMSecsSinceEpoch(journal.lastChangeMs)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}
} // namespace

// Needs journal.text to be set; ask() tests that before it chooses this method over
// offerRebuiltText().
bool RecoveryOffer::offerRecoveredText(AbandonedJournal &journal) {
    const QString name = documentName(journal);
    QString question =
        QStringLiteral("%1 has unsaved changes, last changed %2.").arg(name, lastChange(journal));
    // Only one of these two notes appears, and the one about the copy wins when both conditions
    // hold. The note on damage below is independent of them.
    if (!journal.baseCopy.isEmpty())
        question += QStringLiteral("\nA save of the file did not finish; the text is rebuilt on "
                                   "the copy of its old text in %1.")
                        .arg(displayPath(journal.baseCopy));
    else if (journal.baseChanged)
        question += QStringLiteral("\nThe file has changed on disk since; the text comes "
                                   "from the journal's own copy.");
    if (journal.damaged)
        question += QStringLiteral("\nThe journal is damaged at its end; the changes before "
                                   "the damage are recovered.");
    question += QStringLiteral("\nRecover the unsaved changes?");
    const QString path =
        journal.header.path.isEmpty() ? QString() : pathFromNative(journal.header.path);
    return askToRecover(journal, question, *journal.text, path);
}

bool RecoveryOffer::offerRebuiltText(AbandonedJournal &journal) {
    const QString name = documentName(journal);
    // The two-argument arg() fills both places in one pass, so a "%2" inside a file name is left
    // as it stands.
    QString question = QStringLiteral("The unsaved changes to %1 of %2 were made to a text that "
                                      "the file no longer holds: ")
                           .arg(name, lastChange(journal));
    QByteArray text;
    QString path = pathFromNative(journal.header.path);
    // With a rebuilt text the file still exists and keeps its path; without one only the typed
    // pieces are left to offer.
    if (journal.rebuilt) {
        const journal::Rebuilt &rebuilt = *journal.rebuilt;
        // The total is the sum of both counts: 7 applied and 2 skipped read "7 of 9 changes".
        question += QStringLiteral("it has changed on disk since.\n%1 of %2 changes fit the file "
                                   "as it is now, perhaps not in the places they were made.")
                        .arg(rebuilt.applied)
                        .arg(rebuilt.applied + rebuilt.skipped);
        text = rebuilt.text;
        if (!rebuilt.skippedInsertions.isEmpty()) {
            question += QStringLiteral(" The text typed in the others is added at the end.");
            const LineBreak lineBreak = journal.format.lineBreak;
            // The leading line break puts the label on a line of its own even when the file's text
            // does not end in one; when it does, an empty line comes between.
            text += lineBreakBytes(lineBreak) +
                    labelledPieces(QStringLiteral("----- Typed into %1 before %2, did not fit the "
                                                  "changed file -----")
                                       .arg(name, lastChange(journal)),
                                   rebuilt.skippedInsertions, lineBreak);
        }
        question += QStringLiteral("\nOpen the file with these changes?");
    } else {
        question += QStringLiteral("it has been removed since.\nThe journal still holds the text "
                                   "you typed. Open it as a new text?");
        text = labelledPieces(QStringLiteral("----- Typed into %1 before %2; the rest of its "
                                             "text is lost -----")
                                  .arg(name, lastChange(journal)),
                              journal.inserted, journal.format.lineBreak);
        // With an empty path the pieces open as Untitled and do not take the name of the removed
        // file.
        path.clear();
    }
    question += QStringLiteral("\nNo deletes the journal; Escape keeps it for the next start.");
    return askToRecover(journal, question, text, path);
}

bool RecoveryOffer::askToRecover(AbandonedJournal &journal, const QString &question,
                                 const QByteArray &text, const QString &path) {
    const Prompts::Answer answer = Prompts::current().confirm(question);
    // True here means only that the next journal may be offered, not that a text was recovered.
    if (answer == Prompts::Answer::No) {
        discardJournal(journal);
        return true;
    }
    // Escape or the close box decide nothing: asked again at the next start.
    if (answer == Prompts::Answer::Dismissed)
        return true;
    // A text changed meanwhile (another recovered one) is offered for saving first.
    if (!m_document.querySave())
        return false;
    // Only Yes gets this far. The journal goes after the document has its text: discarded first,
    // the text would be lost if taking it over failed. When querySave() refuses, neither step runs
    // and the journal stays.
    m_document.adoptRecoveredText(text, journal.format, path);
    discardJournal(journal);
    return true;
}

void RecoveryOffer::reportLeftoverCopy(const LeftoverCopy &leftover) {
    // Asked once: kept, the copy stays where it is and is not named again.
    const Prompts::Answer answer = Prompts::current().confirm(
        QStringLiteral("A save of %1 did not finish.\nA copy of its old text is in\n%2\nThe file "
                       "holds neither its old text nor the new one.\nKeep the copy? No deletes "
                       "it.")
            .arg(displayPath(leftover.file), displayPath(leftover.copy)));
    // Yes keeps the copy here, while in reportUnreadable() Yes deletes. A dismissed prompt matches
    // neither test and does nothing to the copy.
    if (answer == Prompts::Answer::Yes)
        forgetLeftoverCopy(leftover);
    else if (answer == Prompts::Answer::No)
        deleteLeftoverCopy(leftover);
}

void RecoveryOffer::reportUnremoved(const QList<UnremovedFile> &files) {
    const auto reason = [](const UnremovedFile &file) {
        // strerror() may reuse its buffer at the next call, so its text, in the locale's encoding,
        // is turned into a QString at once.
        return QString::fromLocal8Bit(::strerror(file.error));
    };
    // One file gets a sentence of its own, several share one message, and an empty list shows
    // nothing.
    if (files.size() == 1) {
        Prompts::current().showMessage(
            QStringLiteral("A save or print that was cut short left the unfinished file\n%1\nIt "
                           "could not be removed: %2.\nYou may delete it.")
                .arg(displayPath(files[0].path), reason(files[0])));
    } else if (!files.isEmpty()) {
        QStringList shown;
        for (const UnremovedFile &file : files)
            shown.append(QStringLiteral("%1 (%2)").arg(displayPath(file.path), reason(file)));
        Prompts::current().showMessage(
            QStringLiteral("Saves or prints that were cut short left these unfinished files, "
                           "which could not be removed:\n%1\nYou may delete them.")
                .arg(shown.join(QLatin1Char('\n'))));
    }
}

// Entries that are no regular files are only named; just the unreadable journals can be deleted or
// renamed.
void RecoveryOffer::reportUnreadable(const JournalScan &scan) {
    QStringList shown;
    for (const QString &path : scan.notFiles)
        shown.append(displayPath(path));
    if (!shown.isEmpty())
        Prompts::current().showMessage(
            QStringLiteral("These entries in %1 have the name of a journal but are no regular "
                           "file; they were left alone:\n%2")
                .arg(displayPath(stateFolder()), shown.join(QLatin1Char('\n'))));
    // The same list now serves the second group, so the names of the first must go.
    shown.clear();
    for (const QString &path : scan.unreadable)
        shown.append(displayPath(path));
    if (shown.isEmpty())
        return;
    const Prompts::Answer answer = Prompts::current().confirm(
        QStringLiteral("These journals cannot be read (damaged, or written by another version of "
                       "the program):\n%1\nDelete them? No keeps them, and they are not named "
                       "again.")
            .arg(shown.join(QLatin1Char('\n'))));
    // Dismissed leaves the files under their names, so the next scan can come upon them again.
    if (answer == Prompts::Answer::Dismissed)
        return;
    for (const QString &path : scan.unreadable) {
        const QByteArray native = nativePath(path);
        if (answer == Prompts::Answer::Yes) {
            ::unlink(native.constData());
            continue;
        }
        // Kept under a name the scan does not read.
        const qsizetype slash = native.lastIndexOf('/');
        // The prefix goes before the file name and the folder stays the same: "/state/a" has its
        // last slash at 6 and becomes "/state/unreadable-a".
        const QByteArray kept = native.left(slash + 1) + "unreadable-" + native.mid(slash + 1);
        ::rename(native.constData(), kept.constData());
    }
}
