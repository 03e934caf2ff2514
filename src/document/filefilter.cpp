#include "document/filefilter.h"

QString fileDialogFilter(const QString &extensions) {
    return QStringLiteral("Save As (") + extensions + QStringLiteral(")|") + extensions +
           QStringLiteral("|All Files (*.*)|*.*");
}

QList<FileType> parseFilter(const QString &filter) {
    const QStringList fields = filter.split(QLatin1Char('|'));
    QList<FileType> types;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        types.append({fields[i], fields[i + 1]});
    return types;
}

QStringList matchPatterns(const FileType &type) {
    QStringList patterns;
    for (const QString &raw : type.patterns.split(QLatin1Char(';'))) {
        const QString pattern = raw.trimmed();
        if (pattern.isEmpty())
            continue;
        patterns.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
    }
    return patterns;
}
