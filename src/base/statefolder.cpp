/*
 * Names the program's state folder and makes it with its parents.
 */
#include "base/statefolder.h"

#include "base/nativepath.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

bool makePrivateFolder(const QString &path) {
    const QByteArray folder = nativePath(path);
    // Starting at 1 skips the root slash. Failures of mkdir are ignored, as existing folders are
    // normal; the final lstat decides.
    for (qsizetype slash = folder.indexOf('/', 1); slash >= 0;
         slash = folder.indexOf('/', slash + 1))
        ::mkdir(folder.left(slash).constData(), 0700);
    ::mkdir(folder.constData(), 0700);
    // Never a folder of someone else, nor a link to one.
    struct stat st {};
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

QString stateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or relative value falls back to the home folder.
    if (!base.startsWith(QLatin1Char('/')))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/vornemo");
}
