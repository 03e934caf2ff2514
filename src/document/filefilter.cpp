/*
 * Writes and takes apart the dialogs' filter strings and works out the path a save goes to.
 * savePathFor asks matchesEveryFile, which relies on matchPatterns having turned "*.*" into "*".
 */
#include "document/filefilter.h"

#include <QFileInfo>

// Deliberate: the Open dialog gets this list too, its first type called "Save As" as well.
QString fileDialogFilter(const QString &extensions) {
    return QStringLiteral("Save As (") + extensions + QStringLiteral(")|") + extensions +
           QStringLiteral("|All Files (*.*)|*.*");
}

QList<FileType> parseFilter(const QString &filter) {
    const QStringList fields = filter.split(QLatin1Char('|'));
    QList<FileType> types;
    // The bound i + 1 leaves out a last field that has no partner: "A|*.a|B" gives one type.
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

bool matchesEveryFile(const FileType &type) {
    return matchPatterns(type).contains(QStringLiteral("*"));
}

QString savePathFor(const QString &typedPath, const FileType &type,
                    const QString &defaultExtension) {
    const QFileInfo typed(typedPath);
    // exists() follows links, so a link whose target is gone counts as absent; isSymLink() keeps
    // that name as typed too.
    if (defaultExtension.isEmpty() || typed.fileName().isEmpty() ||
        typed.fileName().contains(QLatin1Char('.')) || matchesEveryFile(type) || typed.exists() ||
        typed.isSymLink())
        return typedPath;
    return typedPath + QLatin1Char('.') + defaultExtension;
}
