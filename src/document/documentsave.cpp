/*
 * Makes the backup copy first, because the save that follows replaces the content it is copied
 * from.
 */
#include "document/documentsave.h"

#include "base/nativepath.h"
#include "document/backupname.h"

void saveDocumentFile(const QString &path, QByteArrayView bytes, bool backup,
                      const FileProgress &progress) {
    if (backup && fileStatus(path).regular)
        copyReplacing(path, MakeBackupName(path));
    saveFileSafely(path, bytes, progress);
}
