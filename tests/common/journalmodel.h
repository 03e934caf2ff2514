#pragma once
// A writer of an edit journal over a text held in memory, for the journal
// cases with and without the main window, and the journals in a folder.

#include "document/editjournal.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

inline QStringList journalsIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("edits-*")}, QDir::Files);
}

// A writer over a text held here, changed alongside it as the Editor would
// be; it notes the journal's size and the text after each change.
struct Model {
    explicit Model(const QString &folder, QByteArray start = {}, JournalSyncer::Steps sync = {})
        : text(std::move(start)),
          journal([folder] { return folder; }, [this] { return QByteArrayView(text); },
                  std::move(sync)) {}
    void insert(qint64 at, const QByteArray &bytes) {
        journal.changing();
        text.insert(at, bytes);
        journal.inserted(at, bytes);
        note();
    }
    void remove(qint64 at, qint64 length) {
        journal.changing();
        journal.deleted(at, length);
        text.remove(at, length);
        note();
    }
    void replace(const QByteArray &whole) {
        text = whole;
        journal.replaced(text);
        note();
    }
    void note() {
        journal.compactIfDue();
        sizes.append(QFileInfo(journal.path()).size());
        texts.append(text);
    }
    // Random typing, deleting and pasting.
    void edit(QRandomGenerator &random, int steps) {
        for (int i = 0; i < steps; ++i) {
            const qint64 at = random.bounded(qint64(text.size()) + 1);
            const int kind = random.bounded(10);
            if (kind < 6) {
                insert(at,
                       QByteArray(1 + random.bounded(kind == 0 ? 4000 : 3), char('a' + i % 26)));
            } else if (at < text.size()) {
                remove(at, random.bounded(qMin<qint64>(text.size() - at, 50)) + 1);
            }
        }
    }
    QByteArray text;
    EditJournal journal;
    QList<qint64> sizes;
    QList<QByteArray> texts;
};
