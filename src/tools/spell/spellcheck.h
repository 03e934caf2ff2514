#pragma once
// One spell check over a document: the range from the word where the
// selection starts to the selection's end (or the end of the text), walked
// word by word in text order, with the user's Change All and Skip All
// choices that last for the program's run.

#include "tools/spell/spellengine.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

// The document a check works on: UTF-8 text, positions in bytes.
class SpellTarget {
public:
    virtual ~SpellTarget() = default;
    // The whole text; valid until the text changes.
    virtual QByteArrayView text() = 0;
    virtual void select(qint64 start, qint64 end) = 0;
    // Replaces what select() selected.
    virtual void replaceSelection(const QByteArray &utf8) = 0;
};

// The choices that outlive a check: kept until the program ends.
struct SpellMemory {
    QHash<QByteArray, QByteArray> changeAll;
    QSet<QByteArray> skipAll;
};

struct SpellOptions {
    bool ignoreAllCaps = true;     // words wholly in capitals pass
    bool ignoreMixedDigits = true; // words containing a digit pass
};

struct SpellWord {
    qint64 start = 0;
    qint64 end = 0;
    bool hasDigit = false;
    bool allCaps = false;
};

// The first word that starts in [from, limit). Words are letters, digits and
// combining marks, with apostrophes inside them ("don't").
std::optional<SpellWord> nextSpellWord(QByteArrayView text, qint64 from, qint64 limit);
// The start of the word that holds pos, or touches it from the left; pos
// itself when there is none.
qint64 spellWordStart(QByteArrayView text, qint64 pos);

struct SpellSpot {
    qint64 start = 0;
    qint64 end = 0;
    QByteArray word;
    QStringList suggestions;
    // The paragraph around the word, for the context box. A huge paragraph
    // is cut to ContextChars characters on each side.
    QString before;
    QString after;
    static constexpr int ContextChars = 1000;
};

class SpellCheckRun {
public:
    SpellCheckRun(SpellTarget &target, std::shared_ptr<SpellEngine> engine, SpellMemory &memory,
                  SpellOptions options);

    // Fixes the range from the selection (start == end: the caret).
    void begin(qint64 selectionStart, qint64 selectionEnd);
    // Goes on to the next questioned word and selects it in the target;
    // words chosen with Change All are replaced on the way. nullopt when the
    // range is exhausted.
    std::optional<SpellSpot> next();
    const std::optional<SpellSpot> &spot() const { return m_spot; }
    qint64 rangeEnd() const { return m_end; }

    // The user's answers to the current spot; each leaves it for next().
    void change(const QString &replacement);
    void changeAll(const QString &replacement);
    void skip();
    void skipAll();
    void add();

private:
    void replace(qint64 start, qint64 end, const QByteArray &with);

    SpellTarget &m_target;
    std::shared_ptr<SpellEngine> m_engine;
    SpellMemory &m_memory;
    SpellOptions m_options;
    qint64 m_pos = 0;
    qint64 m_end = 0;
    std::optional<SpellSpot> m_spot;
};
