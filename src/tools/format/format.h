#pragma once
// The disk-format component of the main window: one modal format dialog for
// drive A per run, owned by the main window.

#include <QObject>
#include <QString>

class QWidget;

class TFormat : public QObject {
    Q_OBJECT
public:
    enum TCapacity { capDefault, cap1440, cap720 };
    enum TFormatType { fmtQuick, fmtFull };
    enum TDrive { dtADrive };
    enum class Result { Formatted, NotFormatted };

    explicit TFormat(QWidget *owner);

    TCapacity Capacity = capDefault;
    TFormatType FormatType = fmtQuick;
    TDrive Drive = dtADrive;

    // The device behind drive A; tests use an image file.
    QString devicePath() const { return m_device; }
    void setDevicePath(const QString &path) { m_device = path; }
    // The program that makes the file system; empty finds mkfs.fat.
    void setMkfsProgram(const QString &program) { m_mkfs = program; }

    // Shows the dialog and returns when the user closes it: Formatted when at
    // least one format completed.
    Result Execute();

private:
    QWidget *m_owner;
    QString m_device = QStringLiteral("/dev/fd0");
    QString m_mkfs;
};
