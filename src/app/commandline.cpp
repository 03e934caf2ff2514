#include "app/commandline.h"
#include "base/nativepath.h"

#include <QUrl>

std::optional<QString> commandLineFile(const QStringList &arguments) {
    if (arguments.size() < 2)
        return std::nullopt;
    const QString &first = arguments.at(1);
    if (first.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(first);
        if (url.isValid() && url.isLocalFile())
            return localPathOf(url);
    }
    return first;
}
