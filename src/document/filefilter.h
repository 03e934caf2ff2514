#pragma once
// The file types the Open and Save dialogs offer. A filter is written the
// classic way, description and pattern fields joined by '|', one pattern
// field holding several patterns separated by ';'.

#include <QList>
#include <QString>
#include <QStringList>

struct FileType {
    QString description;
    QString patterns; // as written: "*.txt;*.c"
    friend bool operator==(const FileType &, const FileType &) = default;
};

// "Save As (" + extensions + ")|" + extensions + "|All Files (*.*)|*.*"
QString fileDialogFilter(const QString &extensions);
// The Save dialog's file types until Save As first rebuilds them.
inline const QString InitialSaveFilter =
    QStringLiteral("Text Files|*.Txt|Batch Files|*.bat|Pascal Files|*.pas");

// The description and pattern pairs of a filter; a description without a
// pattern field at the end is dropped.
QList<FileType> parseFilter(const QString &filter);
// The patterns to match names with: "*.*" means every file here, so it
// becomes "*"; blanks around a pattern are dropped.
QStringList matchPatterns(const FileType &type);
