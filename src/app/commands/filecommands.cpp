// Handlers of the File menu: New, Open, Reload, Reopen with Encoding,
// Recent Files and Save As, which the document carries out, Exit, and the
// options: backups and the standard extensions.

#include "app/mainform.h"
#include "settings/settings.h"
#include "ui_mainform.h"
#include "widgets/prompts.h"
#include "widgets/richedit.h"

void TMainForm::FileNewItemClick() { m_document->newText(); }

void TMainForm::FileOpenItemClick() { m_document->openWithDialog(); }

void TMainForm::FileReloadItemClick() { m_document->reload(); }

void TMainForm::ReopenWithEncodingClick(const EncodingChoice &choice) {
    m_document->reopen(choice);
}

void TMainForm::RecentFileClick(const QString &path) { m_document->openDropped(path); }

void TMainForm::ClearRecentFilesClick() {
    m_recentFiles.clear();
    editor()->setFocus();
}

void TMainForm::FileSaveAsItemClick() { m_document->saveAs(); }

void TMainForm::FileExitItemClick() {
    close();
    editor()->setFocus();
}

void TMainForm::BackupClick() {
    // Deliberate: decided from FBackup, not from the check mark, which the menu item may
    // already have turned; FBackup has not.
    const bool on = !FBackup;
    m_ui->Backup->setChecked(on);
    FBackup = on;
    Settings().set(Setting::Backup, on);
}

void TMainForm::DateierweiterungenClick() {
    Settings settings;
    FExtensions = settings.value(Setting::Extensions, FExtensions);
    const std::optional<QString> typed = Prompts::current().input(
        QStringLiteral("Enter Standard Extensions"),
        QStringLiteral("Separate with a Semi-Colon, i.e.: *.txt;*.c;*.h"), FExtensions, 255);
    FExtensions = typed.value_or(FExtensions);
    // Deliberate: written back also on Cancel, as read above; the store holds what the box showed.
    settings.set(Setting::Extensions, FExtensions);
}
