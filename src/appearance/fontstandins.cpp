#include "appearance/fontstandins.h"

#include <QFont>
#include <QStringList>

void installFontStandIns() {
    // Liberation Sans has Arial's widths, close to the old sans-serif
    // dialog font, so texts laid out for it still fit their labels.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(
        QStringLiteral("Tahoma"),
        QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(
        QStringLiteral("Fixedsys"),
        QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
}
