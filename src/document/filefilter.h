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

// Whether a file type stands for every file ("*.*" or "*").
bool matchesEveryFile(const FileType &type);
// The path the Save dialog saves to when the user typed typedPath with the
// given file type chosen. The default extension is added only to a name
// with no '.' of its own, when the type is not one for every file and no
// file of exactly the typed name exists; otherwise the name stays as typed
// (Makefile, README and scripts keep their names).
QString savePathFor(const QString &typedPath, const FileType &type,
                    const QString &defaultExtension);
