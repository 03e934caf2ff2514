// Handlers of the document file commands.

#include "app/mainform.h"
#include "app/appinfo.h"
#include "app/richedit.h"
#include "app/platformerror.h"

#include <QFile>

bool TMainForm::EditorEmpty() const { return editor()->length() == 0; }

bool TMainForm::DocumentChanged() const { return editor()->isModified(); }

// Reports a file that cannot be opened by throwing PlatformError, before the editor's text is
// touched.
void TMainForm::LoadDocument(const QString &path) {
    setWindowTitle(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Cannot open file %1").arg(path));
    editor()->setText(QString::fromUtf8(file.readAll()));
    // Has to follow setText, so that putting the text in does not leave a freshly loaded document
    // counted as changed by DocumentChanged.
    editor()->setModified(false);
}

void TMainForm::QuerySave() {}
void TMainForm::FileNewItemClick() {}
void TMainForm::FileOpenItemClick() {}
void TMainForm::FileSaveAsItemClick() {}
void TMainForm::FileExitItemClick() { close(); }
void TMainForm::BackupClick() {}
void TMainForm::DateierweiterungenClick() {}
