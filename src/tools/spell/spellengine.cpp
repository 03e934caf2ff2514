/*
 * Looks words up through Enchant and ranks the installed dictionaries by how well they fit a
 * locale. An engine requests one dictionary from its own broker when it is made, and check,
 * suggest and add all work through that handle. check and add share a cache of answers keyed by
 * the word's bytes. The static functions need no engine: dictionaries fills and sorts its list
 * with a temporary broker, and startingDictionary picks an index from such a list by the same
 * ranking.
 */
#include "tools/spell/spellengine.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <enchant.h>
#include <optional>

namespace {
// The language and country a tag names; nullopt for a tag that names no
// known language or has parts beyond language, script and country.
struct TagLocale {
    QLocale::Language language = QLocale::AnyLanguage;
    QLocale::Territory territory = QLocale::AnyTerritory;
};

std::optional<TagLocale> tagLocale(const QString &tag) {
    static const QRegularExpression separators(QStringLiteral("[_-]"));
    const QStringList parts = tag.split(separators);
    TagLocale result;
    result.language = QLocale::codeToLanguage(parts.first());
    if (result.language == QLocale::AnyLanguage || result.language == QLocale::C)
        return std::nullopt;
    // A four-letter script is stepped over and not kept. For sr_Latn_RS, i goes from 1 to 2, RS
    // becomes the territory and i ends at 3, the number of parts, so the tag is accepted.
    qsizetype i = 1;
    if (i < parts.size() && parts[i].size() == 4 &&
        QLocale::codeToScript(parts[i]) != QLocale::AnyScript)
        ++i;
    if (i < parts.size()) {
        result.territory = QLocale::codeToTerritory(parts[i++]);
        if (result.territory == QLocale::AnyTerritory)
            return std::nullopt;
    }
    // A part left over, as in de_DE_frami, rejects the whole tag: it then ranks as another
    // language and is shown unchanged.
    if (i < parts.size())
        return std::nullopt;
    return result;
}

// How well a dictionary fits the user's locale, best first: the locale's own
// country, the language alone, the language's main country, another
// country of the language, another language.
int localeRank(const QString &tag, const QLocale &locale) {
    const auto parts = tagLocale(tag);
    if (!parts || parts->language != locale.language())
        return 4;
    if (parts->territory == locale.territory())
        return 0;
    if (parts->territory == QLocale::AnyTerritory)
        return 1;
    // QLocale made from a language alone supplies that language's default country. For an en_GB
    // user, en_GB ranks 0, en 1, en_US 2 and en_AU 3.
    if (parts->territory == QLocale(locale.language()).territory())
        return 2;
    return 3;
}
} // namespace

// The script is not part of the name, so sr_RS and sr_Latn_RS read the same; the list's sort then
// falls back on the tag.
QString spellDictionaryName(const QString &tag) {
    const auto parts = tagLocale(tag);
    if (!parts)
        return tag;
    QString name = QLocale::languageToString(parts->language);
    if (parts->territory != QLocale::AnyTerritory)
        name +=
            QStringLiteral(" (") + QLocale::territoryToString(parts->territory) + QLatin1Char(')');
    return name;
}

QString spellTagForLanguageId(int languageId) {
    static const QHash<int, QString> tags = {
        {1031, QStringLiteral("de_DE")}, {1033, QStringLiteral("en_US")},
        {1036, QStringLiteral("fr_FR")}, {1040, QStringLiteral("it_IT")},
        {1043, QStringLiteral("nl_NL")}, {2057, QStringLiteral("en_GB")},
        {2067, QStringLiteral("nl_BE")}, {3082, QStringLiteral("es_ES")},
    };
    return tags.value(languageId);
}

SpellEngine::SpellEngine(const QString &tag, const QString &provider)
    : m_tag(tag), m_provider(provider), m_broker(enchant_broker_init()) {
    if (!m_broker || tag.isEmpty())
        return;
    const QByteArray tagBytes = tag.toUtf8();
    // The ordering has to be set before the request below, which uses it to choose the provider.
    if (!provider.isEmpty())
        enchant_broker_set_ordering(m_broker, tagBytes.constData(), provider.toUtf8().constData());
    m_dict = enchant_broker_request_dict(m_broker, tagBytes.constData());
    // With no preference given, Enchant is asked which provider it chose. The callback is a plain
    // C function pointer and cannot capture, so the target string travels through the data
    // argument.
    if (m_dict && m_provider.isEmpty()) {
        enchant_dict_describe(
            m_dict,
            [](const char *, const char *name, const char *, const char *, void *data) {
                *static_cast<QString *>(data) = QString::fromUtf8(name);
            },
            &m_provider);
    }
}

// The dictionary belongs to the broker, so it is released first. An engine made with an empty tag
// has a broker but no dictionary, hence the separate tests.
SpellEngine::~SpellEngine() {
    if (m_dict)
        enchant_broker_free_dict(m_broker, m_dict);
    if (m_broker)
        enchant_broker_free(m_broker);
}

QList<SpellDictionaryInfo> SpellEngine::dictionaries(const QLocale &locale) {
    QList<SpellDictionaryInfo> list;
    EnchantBroker *broker = enchant_broker_init();
    if (!broker)
        return list;
    enchant_broker_list_dicts(
        broker,
        [](const char *tag, const char *provider, const char *, const char *, void *data) {
            auto &found = *static_cast<QList<SpellDictionaryInfo> *>(data);
            const QString t = QString::fromUtf8(tag);
            // Several providers can offer the same tag; the first one Enchant lists is kept.
            for (const SpellDictionaryInfo &d : found)
                if (d.tag == t)
                    return;
            found.append({t, QString::fromUtf8(provider), spellDictionaryName(t)});
        },
        &list);
    enchant_broker_free(broker);
    // Collating in the C locale keeps the order of names independent of the user's locale.
    QCollator collator(QLocale::c());
    std::stable_sort(list.begin(), list.end(), [&](const auto &a, const auto &b) {
        const int rankA = localeRank(a.tag, locale), rankB = localeRank(b.tag, locale);
        if (rankA != rankB)
            return rankA < rankB;
        const int byName = collator.compare(a.name, b.name);
        // The tag settles equal names, so the order does not depend on how Enchant listed them.
        return byName != 0 ? byName < 0 : a.tag < b.tag;
    });
    return list;
}

qsizetype SpellEngine::startingDictionary(const QList<SpellDictionaryInfo> &list,
                                          const QLocale &locale) {
    // Must stay equal to the last rank localeRank returns. As bestRank starts here and only a
    // lower rank replaces it, a dictionary of another language is never picked by this loop, and
    // the first of equal ranks wins.
    constexpr int OtherLanguage = 4;
    qsizetype best = -1;
    int bestRank = OtherLanguage;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int rank = localeRank(list[i].tag, locale);
        if (rank < bestRank)
            best = i, bestRank = rank;
    }
    if (best >= 0)
        return best;
    // The language most text is written in when the locale says nothing.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].tag == QStringLiteral("en_US"))
            return i;
    return list.isEmpty() ? -1 : 0;
}

bool SpellEngine::check(QByteArrayView word) {
    if (!m_dict || word.isEmpty())
        return true;
    // Wraps the caller's bytes without copying them, which is enough for a lookup. The insert
    // below makes a real copy, because the cache outlives the caller's buffer.
    const QByteArray key = QByteArray::fromRawData(word.data(), word.size());
    if (auto it = m_known.constFind(key); it != m_known.constEnd())
        return *it;
    // 0: known; above 0: unknown; below 0: the engine failed, which must not
    // stop the user's check on every word.
    const bool known = enchant_dict_check(m_dict, word.data(), word.size()) <= 0;
    m_known.insert(word.toByteArray(), known);
    return known;
}

QStringList SpellEngine::suggest(QByteArrayView word) {
    QStringList result;
    if (!m_dict || word.isEmpty())
        return result;
    size_t count = 0;
    char **list = enchant_dict_suggest(m_dict, word.data(), word.size(), &count);
    for (size_t i = 0; i < count; ++i)
        result.append(QString::fromUtf8(list[i]));
    // The array and its strings belong to Enchant; the result already holds its own copies.
    if (list)
        enchant_dict_free_string_list(m_dict, list);
    return result;
}

void SpellEngine::add(QByteArrayView word) {
    if (!m_dict || word.isEmpty())
        return;
    enchant_dict_add(m_dict, word.data(), word.size());
    // Overwrites a cached "unknown" from an earlier check, so the word counts as known from now
    // on.
    m_known.insert(word.toByteArray(), true);
}
