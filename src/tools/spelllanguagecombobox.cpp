/*
 * Fills a combo box with the installed dictionaries and passes the chosen one to the linked spell
 * checker. Each entry carries its tag and provider as item data, which apply reads back. apply
 * runs after a reload, when a checker is linked and when the user picks another entry.
 */
#include "tools/spelllanguagecombobox.h"

#include "tools/spellchecker.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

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
    // clear and the first addItem change the current index; unblocked, each change would reach
    // apply while the list is half built.
    const QSignalBlocker blocker(this);
    clear();
    for (const SpellDictionaryInfo &d : SpellEngine::dictionaries()) {
        addItem(engineIcon(d.provider), d.name);
        setItemData(count() - 1, d.tag, TagRole);
        setItemData(count() - 1, d.provider, ProviderRole);
        setItemData(count() - 1, d.tag + QStringLiteral(" (") + d.provider + QLatin1Char(')'),
                    Qt::ToolTipRole);
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
    // Called directly because the blocker also holds back the signal of the line above.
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
    // A small book whose cover colour and letter tell the engine apart.
    static const QHash<QString, QColor> colours = {
        {QStringLiteral("hunspell"), QColor(0x2e, 0x7d, 0x32)},
        {QStringLiteral("nuspell"), QColor(0x15, 0x65, 0xc0)},
        {QStringLiteral("aspell"), QColor(0x6a, 0x1b, 0x9a)},
        {QStringLiteral("hspell"), QColor(0xc6, 0x28, 0x28)},
    };
    // An engine not in the table gets a grey cover.
    const QColor cover = colours.value(provider, QColor(0x60, 0x60, 0x60));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // pages
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.setBrush(QColor(0xfa, 0xfa, 0xf5));
    // Drawn before the cover and two pixels further right, so a strip of pages stays visible. The
    // half-pixel coordinates centre the one-pixel pen on whole pixels, which keeps the edges
    // sharp.
    p.drawRoundedRect(QRectF(3.5, 1.5, 11, 13), 1.5, 1.5);
    // cover
    p.setPen(cover.darker(140));
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(1.5, 1.5, 11, 13), 1.5, 1.5);
    p.setPen(cover.darker(160));
    p.drawLine(QPointF(3.5, 2), QPointF(3.5, 14));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // hunspell and hspell both give H; only the cover colour separates them.
    const QString letter = provider.isEmpty() ? QStringLiteral("?") : provider.left(1).toUpper();
    p.drawText(QRectF(3.5, 2, 9, 12), Qt::AlignCenter, letter);
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}
