#include "tools/spell/spelllanguagecombobox.h"

#include "tools/spell/spellchecker.h"

#include <QFile>
#include <QIcon>

namespace {
constexpr int TagRole = Qt::UserRole;
constexpr int ProviderRole = Qt::UserRole + 1;
} // namespace

TSpellLanguageComboBox::TSpellLanguageComboBox(QWidget *parent) : QComboBox(parent) {
    setEditable(false);
    setIconSize(QSize(16, 16));
    reload();
    connect(this, &QComboBox::currentIndexChanged, this, &TSpellLanguageComboBox::apply);
}

void TSpellLanguageComboBox::reload() {
    const QSignalBlocker blocker(this);
    clear();
    const QList<SpellDictionaryInfo> list = SpellEngine::dictionaries();
    for (const SpellDictionaryInfo &d : list) {
        addItem(engineIcon(d.provider), d.name);
        setItemData(count() - 1, d.tag, TagRole);
        setItemData(count() - 1, d.provider, ProviderRole);
        setItemData(count() - 1, d.tag + QStringLiteral(" (") + d.provider + QLatin1Char(')'),
                    Qt::ToolTipRole);
    }
    // Deliberate: the same entry at every start; the user's choice is never stored.
    setCurrentIndex(int(SpellEngine::startingDictionary(list)));
    apply();
}

void TSpellLanguageComboBox::setSpellChecker(TSpellChecker *checker) {
    m_checker = checker;
    apply();
}

TSpellChecker *TSpellLanguageComboBox::spellChecker() const { return m_checker; }

void TSpellLanguageComboBox::apply() {
    if (!m_checker || currentIndex() < 0)
        return;
    m_checker->setDictionary(currentData(TagRole).toString(), currentData(ProviderRole).toString());
}

QIcon TSpellLanguageComboBox::engineIcon(const QString &provider) {
    // A small book whose cover colour and letter tell the engine apart,
    // drawn once as vector art and rendered at build time for scale 1 and 2.
    // Both sizes are added: QIcon finds "@2x" by itself only when the whole
    // program runs at scale 2, not for one screen of two.
    const QString own = QStringLiteral(":/spell/engine-%1").arg(provider);
    const QString base = !provider.isEmpty() && QFile::exists(own + QStringLiteral(".png"))
                             ? own
                             : QStringLiteral(":/spell/engine-other");
    QIcon icon;
    icon.addFile(base + QStringLiteral(".png"), QSize(16, 16));
    icon.addFile(base + QStringLiteral("@2x.png"), QSize(32, 32));
    return icon;
}
