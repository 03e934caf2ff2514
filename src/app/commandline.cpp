#include "app/commandline.h"
#include "document/nativepath.h"

#include <QUrl>

#include <sys/resource.h>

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

bool raiseOpenFileLimit() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
