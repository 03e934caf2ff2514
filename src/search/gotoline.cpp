#include "search/gotoline.h"

namespace search {

std::optional<qsizetype> typedLine(const QString &typed, qsizetype lineCount) {
    const QString number = typed.trimmed();
    if (number.isEmpty() || lineCount < 1)
        return std::nullopt;
    // Counted with a ceiling, so that a number of any length past the end
    // still names the last line.
    qsizetype value = 0;
    for (const QChar c : number) {
        // Decimal digits of any script; not superscripts or circled numbers.
        const int digit = c.isDigit() ? c.digitValue() : -1;
        if (digit < 0)
            return std::nullopt;
        if (value <= lineCount)
            value = value * 10 + digit;
    }
    return qBound(qsizetype(1), value, lineCount) - 1;
}

QString caretLineNote(qsizetype caretLine, qsizetype lineCount) {
    return QStringLiteral("The caret is on line %1 of %2.").arg(caretLine).arg(lineCount);
}

} // namespace search
