#pragma once
// The spelling engine: Enchant over the dictionaries installed on the system
// (hunspell's, and whatever other provider Enchant has). Each engine owns its
// own broker, so the user's personal word list is the one of Enchant's
// configuration folder at the time the engine was made.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

struct SpellDictionaryInfo {
    QString tag;      // Enchant's language tag, e.g. "en_US"
    QString provider; // the engine kind, e.g. "hunspell"
    QString name;     // what the user sees, e.g. "English (United States)"
};

// "English (United States)" for en_US, "Dutch" for nl; a tag that does not
// name a known language (or has parts beyond language, script and country)
// is shown as it is.
QString spellDictionaryName(const QString &tag);

// The Enchant tag of a Windows language identifier (1043 is nl_NL); empty
// for an identifier not in the table.
QString spellTagForLanguageId(int languageId);

struct str_enchant_broker;
struct str_enchant_dict;

class SpellEngine {
public:
    // provider: the engine kind to prefer for the tag; empty lets Enchant choose.
    explicit SpellEngine(const QString &tag, const QString &provider = {});
    ~SpellEngine();
    SpellEngine(const SpellEngine &) = delete;
    SpellEngine &operator=(const SpellEngine &) = delete;

    // Every dictionary Enchant can use, once per tag: those of the locale's
    // language first, the locale's own country first of them, then the
    // others by name. A locale without a dictionary leaves the list by name.
    static QList<SpellDictionaryInfo> dictionaries(const QLocale &locale = QLocale());
    // Which of the dictionaries to start on: the best fit of the locale's
    // language; with none of that language (the C and POSIX locales have
    // none), English (United States), else the first. -1 for an empty list.
    static qsizetype startingDictionary(const QList<SpellDictionaryInfo> &list,
                                        const QLocale &locale = QLocale());

    // False when no provider has a dictionary for the tag.
    bool isUsable() const { return m_dict != nullptr; }
    QString tag() const { return m_tag; }
    QString provider() const { return m_provider; }

    // The word as UTF-8 bytes. An unusable engine knows every word.
    bool check(QByteArrayView word);
    QStringList suggest(QByteArrayView word);
    // Adds to the user's personal word list, which Enchant keeps on disk.
    void add(QByteArrayView word);

private:
    QString m_tag;
    QString m_provider;
    str_enchant_broker *m_broker = nullptr;
    str_enchant_dict *m_dict = nullptr;
    // Text repeats its words: each distinct word is asked of the engine once.
    QHash<QByteArray, bool> m_known;
};
