#pragma once
// Formatting a floppy disk: the disk layouts offered, the volume label rules,
// the check of the target before anything is written, and the runner that
// erases the sectors (full format) and makes a FAT12 file system with
// mkfs.fat. The target is a device path, so an image file works as well.

#include "base/posixfile.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>

enum class FloppyCapacity { Mb1440, Kb720 };

struct FloppyGeometry {
    FloppyCapacity capacity;
    const char *name; // as the capacity box shows it
    int cylinders;
    int heads;
    int sectorsPerTrack;
    quint8 media;
    int sectorsPerCluster;
    int rootEntries;

    static constexpr int SectorSize = 512;
    int tracks() const { return cylinders * heads; }
    int trackBytes() const { return sectorsPerTrack * SectorSize; }
    qint64 bytes() const { return qint64(tracks()) * trackBytes(); }
};

const FloppyGeometry &floppyGeometry(FloppyCapacity capacity);

// FAT volume labels: at most 11 characters of the short-name character set.
constexpr int VolumeLabelLength = 11;
// Why the label cannot be used, or an empty string when it can.
QString volumeLabelProblem(const QString &label);
// The label as it is written to the disk: without surrounding blanks, in capitals.
QString fatVolumeLabel(const QString &label);

// mkfs.fat's arguments for a FAT12 file system of the given layout.
QStringList mkfsArguments(const FloppyGeometry &geometry, const QString &label,
                          const QString &device);
// mkfs.fat as found on the search path or in the system folders; empty when missing.
QString findMkfsProgram();

// Opening the target for writing failed with errno err: the message for the user.
// group: the device's group when it is a device file.
QString openErrorMessage(int err, const QString &device, bool deviceFile, const QString &group);
// Checks that the target exists, can be written and holds the layout; returns
// the message for the user, or nothing when formatting may begin.
std::optional<QString> targetProblem(const QString &device, const FloppyGeometry &geometry);

// What a freshly made FAT12 file system offers, read back from the disk.
struct FatSummary {
    qint64 totalBytes = 0;
    qint64 availableBytes = 0;
    int clusterBytes = 0;
    qint64 clusters = 0;
    qint64 freeClusters = 0;
    quint32 serial = 0;
};
std::optional<FatSummary> readFatSummary(const QString &device);
// "Format Complete." followed by the capacity figures.
QString summaryText(const FatSummary &summary);

struct FormatRequest {
    QString device;
    FloppyCapacity capacity = FloppyCapacity::Mb1440;
    bool quick = true;
    QString label;
};

struct FormatOutcome {
    enum Status { Completed, Failed, Cancelled };
    Status status = Failed;
    QString message;
};

// Runs one format at a time on the calling thread's event loop: the sectors
// are written a track per step, so the window stays responsive and a cancel
// takes effect between two tracks.
class FloppyFormatter : public QObject {
    Q_OBJECT
public:
    explicit FloppyFormatter(QObject *parent = nullptr);
    ~FloppyFormatter() override;

    // The program that makes the file system; found on the system by default.
    void setMkfsProgram(const QString &program) { m_mkfs = program; }

    bool isRunning() const { return m_running; }
    // Emits finished() once, possibly before returning when the target is unusable.
    void start(const FormatRequest &request);
    // Stops the running format; finished() reports Cancelled before this returns.
    void cancel();

signals:
    void progress(int done, int total);
    void finished(const FormatOutcome &outcome);

private:
    void writeNextTrack();
    void makeFileSystem();
    void mkfsFinished(int exitCode, QProcess::ExitStatus status);
    void finish(FormatOutcome::Status status, const QString &message);

    QString m_mkfs;
    FormatRequest m_request;
    bool m_running = false;
    FileDescriptor m_fd;
    bool m_syncEachTrack = false;
    int m_track = 0;
    QTimer m_step;
    QProcess *m_process = nullptr;
};
