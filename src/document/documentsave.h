#pragma once
// The file steps of saving a document, shared by the program and the tests
// that kill a save part way: the backup copy, then the safe save.

#include "document/safesave.h"

// With backup on and a regular file at path, the old file is first copied
// to its backup name (a copy that cannot be made is not reported and does
// not stop the save); then bytes replace the file as saveFileSafely does.
// Throws PlatformError as saveFileSafely does.
void saveDocumentFile(const QString &path, QByteArrayView bytes, bool backup,
                      const FileProgress &progress = {});
