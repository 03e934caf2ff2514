/*
 * Formats a floppy disk, or a regular file of sufficient size, with a FAT12 file system. A run
 * checks the label, the mkfs.fat program and the target, then, unless it is a quick format, writes
 * zeros track by track from a timer, runs mkfs.fat as a child process and reads the boot sector
 * and FAT back for the closing summary. The free functions check, translate and describe;
 * FloppyFormatter holds the state of the one run that may be active. Success, failure and
 * cancelling all end in `finish`, which releases what the run holds and then emits `finished`.
 */
#include "tools/format/diskformat.h"

#include "base/posixfile.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The two standard 3.5" layouts, as DOS wrote them.
const FloppyGeometry Geometries[] = {
    {FloppyCapacity::Mb1440, "3.5\", 1.44MB, 512 bytes/sector", 80, 2, 18, 0xF0, 1, 224},
    {FloppyCapacity::Kb720, "3.5\", 720KB, 512 bytes/sector", 80, 2, 9, 0xF9, 2, 112},
};

// Punctuation a FAT short name, and so a volume label, may hold.
const QString LabelPunctuation = QStringLiteral("!#$%&'()-@^_`{}~");

// Small letters pass because fatVolumeLabel turns them into capitals before they reach the disk.
// Of the blanks only the plain space passes, so a tab inside a label is refused.
bool labelCharAllowed(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' ||
           LabelPunctuation.contains(c);
}

// A character that would be invisible in a message is given by its code instead: a tab becomes
// U+0009, while a star is shown as '*'.
QString shownChar(QChar c) {
    if (c.isPrint() && !c.isSpace())
        return QStringLiteral("'%1'").arg(c);
    return QStringLiteral("U+") +
           QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper();
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
} // namespace

// The result refers to the static table, so callers may hold on to it. A capacity the table does
// not list gets the first entry, the 1.44MB layout.
const FloppyGeometry &floppyGeometry(FloppyCapacity capacity) {
    for (const FloppyGeometry &g : Geometries)
        if (g.capacity == capacity)
            return g;
    return Geometries[0];
}

// Returns an empty string when the label can be used, and an empty label counts as usable. The
// text is trimmed just as fatVolumeLabel trims it, so blanks at the ends neither count towards the
// length nor cause a refusal.
QString volumeLabelProblem(const QString &label) {
    const QString text = label.trimmed();
    for (QChar c : text) {
        if (!labelCharAllowed(c))
            return QStringLiteral(
                       "The volume label cannot contain the character %1. A label may hold "
                       "the letters A-Z, the digits 0-9, spaces and %2")
                .arg(shownChar(c),
                     LabelPunctuation.split(QString(), Qt::SkipEmptyParts).join(QLatin1Char(' ')));
    }
    if (text.size() > VolumeLabelLength)
        return QStringLiteral(
                   "The volume label \"%1\" has %2 characters; a label holds at most %3.")
            .arg(text)
            .arg(text.size())
            .arg(VolumeLabelLength);
    return {};
}

QString fatVolumeLabel(const QString &label) { return label.trimmed().toUpper(); }

// The layout is spelled out in full rather than left to mkfs.fat to guess from the target, which
// may be a plain file. For the 1.44MB entry this gives -F 12 -g 2/18 -M 0xf0 -s 1 -r 224. The last
// argument is the size in blocks of 1024 bytes, the unit mkfs.fat counts in.
QStringList mkfsArguments(const FloppyGeometry &g, const QString &label, const QString &device) {
    QStringList args{
        QStringLiteral("-F"), QStringLiteral("12"),
        QStringLiteral("-g"), QStringLiteral("%1/%2").arg(g.heads).arg(g.sectorsPerTrack),
        QStringLiteral("-M"), QStringLiteral("0x%1").arg(g.media, 2, 16, QLatin1Char('0')),
        QStringLiteral("-s"), QString::number(g.sectorsPerCluster),
        QStringLiteral("-r"), QString::number(g.rootEntries)};
    const QString fatLabel = fatVolumeLabel(label);
    // An empty label leaves out -n altogether, since an empty argument would not mean "no label".
    if (!fatLabel.isEmpty())
        args << QStringLiteral("-n") << fatLabel;
    // "--" keeps a device path that starts with '-' from being read as an option.
    args << QStringLiteral("--") << device << QString::number(g.bytes() / 1024);
    return args;
}

QString findMkfsProgram() {
    const QString name = QStringLiteral("mkfs.fat");
    QString found = QStandardPaths::findExecutable(name);
    // Users' search paths on Debian leave out the system folders.
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

// Turns an errno value from stat or open into advice for the user. `deviceFile` and `group` matter
// only for the permission errors: a device file gets the hint about group membership, with
// 'floppy' as the name when the group is unknown, and other targets get the short message.
QString openErrorMessage(int err, const QString &device, bool deviceFile, const QString &group) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("This computer has no floppy drive A: (there is no device %1).")
            .arg(device);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        return QStringLiteral("There is no disk in drive A: (%1). Insert a disk and try again.")
            .arg(device);
    case EACCES:
    case EPERM:
        if (deviceFile)
            return QStringLiteral(
                       "You may not write to drive A: (%1). Only members of the group '%2' may "
                       "write floppy disks: ask your administrator to add you to that group, "
                       "then log in again.")
                .arg(device, group.isEmpty() ? QStringLiteral("floppy") : group);
        return QStringLiteral("You have no permission to write to %1.").arg(device);
    case EROFS:
        return QStringLiteral(
                   "The disk in drive A: (%1) is write-protected. Slide the write-protect tab "
                   "to close the hole, or use another disk.")
            .arg(device);
    case EBUSY:
        return QStringLiteral(
                   "The disk in drive A: (%1) is in use. Close the programs and folders that "
                   "use it, unmount it and try again.")
            .arg(device);
    default:
        return QStringLiteral("Drive A: (%1) cannot be opened: %2.").arg(device, errnoText(err));
    }
}

// Returns nullopt when the target can be written and is large enough. It tries a real open for
// writing, because a missing disk, write protection or a mounted file system shows up only then.
// Nothing is written, and without O_CREAT a missing path is not created.
std::optional<QString> targetProblem(const QString &device, const FloppyGeometry &geometry) {
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return openErrorMessage(errno, device, false, {});
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is a folder, not a disk drive.").arg(device);
    const bool blockDevice = S_ISBLK(st.st_mode);
    if (!blockDevice && !S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a disk drive.").arg(device);
    // A block device opened exclusively fails while it is mounted.
    const FileDescriptor fd(
        ::open(path.constData(), O_WRONLY | O_CLOEXEC | (blockDevice ? O_EXCL : 0)));
    if (!fd) {
        // Saved at once, because the group lookup below may overwrite errno.
        const int err = errno;
        QString group;
        if (const struct group *gr = ::getgrgid(st.st_gid))
            group = QString::fromLocal8Bit(gr->gr_name);
        return openErrorMessage(err, device, blockDevice, group);
    }
    // Seeking to the end gives the size of block devices too, for which stat reports 0. A failed
    // seek returns -1, which the message shows as 0 bytes. A target larger than the layout is
    // accepted.
    const off_t size = ::lseek(fd.get(), 0, SEEK_END);
    if (size < geometry.bytes())
        return QStringLiteral("The disk in drive A: (%1) holds %2 bytes, too few for %3.")
            .arg(device, QLocale().toString(qint64(qMax<off_t>(size, 0))),
                 QString::fromLatin1(geometry.name));
    return std::nullopt;
}

// Works out sizes and free space from the boot sector and the first FAT, without mounting the
// disk. Returns nullopt when the disk cannot be read or its numbers make no sense.
std::optional<FatSummary> readFatSummary(const QString &device) {
    QFile file(device);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray boot = file.read(512);
    // The first sector of a FAT disk ends in the bytes 55 AA; without them the fields below would
    // be meaningless.
    if (boot.size() != 512 || quint8(boot[510]) != 0x55 || quint8(boot[511]) != 0xAA)
        return std::nullopt;
    const auto u8 = [&](int at) { return int(quint8(boot[at])); };
    const auto u16 = [&](int at) { return int(qFromLittleEndian<quint16>(boot.constData() + at)); };
    const int bytesPerSector = u16(11);
    const int sectorsPerCluster = u8(13);
    const int reserved = u16(14);
    const int fats = u8(16);
    const int rootEntries = u16(17);
    qint64 totalSectors = u16(19);
    // The 16-bit sector count is 0 when the total is kept in the 32-bit field at offset 32.
    if (totalSectors == 0)
        totalSectors = qFromLittleEndian<quint32>(boot.constData() + 32);
    const int sectorsPerFat = u16(22);
    // Besides rejecting nonsense, this keeps the divisions below from dividing by zero.
    if (bytesPerSector < 512 || sectorsPerCluster < 1 || fats < 1 || sectorsPerFat < 1)
        return std::nullopt;
    // A root directory entry takes 32 bytes, and the sum is rounded up to whole sectors: 224
    // entries are 7168 bytes, or 14 sectors of 512. With 2880 sectors in all, 1 reserved and two
    // FATs of 9 sectors each, 2847 remain for data.
    const qint64 rootSectors = (qint64(rootEntries) * 32 + bytesPerSector - 1) / bytesPerSector;
    const qint64 dataSectors = totalSectors - reserved - qint64(fats) * sectorsPerFat - rootSectors;
    if (dataSectors <= 0)
        return std::nullopt;

    FatSummary s;
    s.clusterBytes = sectorsPerCluster * bytesPerSector;
    s.clusters = dataSectors / sectorsPerCluster;
    s.totalBytes = s.clusters * s.clusterBytes;
    // The serial number field is present only when this extended boot signature precedes it.
    if (u8(38) == 0x29)
        s.serial = qFromLittleEndian<quint32>(boot.constData() + 39);

    // Count the free entries of the first FAT (12 bits each, clusters from 2).
    if (!file.seek(qint64(reserved) * bytesPerSector))
        return std::nullopt;
    const QByteArray fat = file.read(qint64(sectorsPerFat) * bytesPerSector);
    // Cluster numbers start at 2, so the last one is clusters + 1.
    for (qint64 cluster = 2; cluster < s.clusters + 2; ++cluster) {
        // Two 12-bit entries share three bytes. Cluster 2 starts at byte 3 and takes the low 12
        // bits of bytes 3 and 4; cluster 3 starts at byte 4 and takes the high 12 bits of bytes 4
        // and 5.
        const qint64 at = cluster * 3 / 2;
        if (at + 1 >= fat.size())
            return std::nullopt;
        const int pair = quint8(fat[at]) | (quint8(fat[at + 1]) << 8);
        const int entry = (cluster & 1) ? pair >> 4 : pair & 0xFFF;
        // Zero marks a free cluster; clusters in use and those marked bad hold other values and
        // are not counted.
        if (entry == 0)
            ++s.freeClusters;
    }
    s.availableBytes = s.freeClusters * s.clusterBytes;
    return s;
}

// The serial number is shown as two groups of four hex digits, padded with zeros: 0x1A2B3C4D
// becomes 1A2B-3C4D. The other numbers follow the user's locale.
QString summaryText(const FatSummary &s) {
    const QLocale locale;
    const QString serial = QStringLiteral("%1-%2")
                               .arg(s.serial >> 16, 4, 16, QLatin1Char('0'))
                               .arg(s.serial & 0xFFFF, 4, 16, QLatin1Char('0'))
                               .toUpper();
    return QStringLiteral("Format Complete.\n\n"
                          "%1 bytes total disk space.\n"
                          "%2 bytes available on disk.\n\n"
                          "%3 bytes in each allocation unit.\n"
                          "%4 allocation units available on disk.\n\n"
                          "Volume Serial Number is %5.")
        .arg(locale.toString(s.totalBytes), locale.toString(s.availableBytes),
             locale.toString(s.clusterBytes), locale.toString(s.freeClusters), serial);
}

FloppyFormatter::FloppyFormatter(QObject *parent) : QObject(parent) {
    // With an interval of 0 the timer fires once per pass of the event loop, so each track is a
    // separate step and the window can repaint or call `cancel` in between.
    m_step.setInterval(0);
    connect(&m_step, &QTimer::timeout, this, &FloppyFormatter::writeNextTrack);
}

FloppyFormatter::~FloppyFormatter() {
    if (m_running) {
        // Nobody listens any more: stop quietly.
        blockSignals(true);
        // Also kills a running mkfs.fat and waits for it, so the child process does not go on
        // writing after its owner is gone.
        cancel();
    }
}

// Does nothing while a run is active. A check that fails emits `finished` before this call
// returns, so listeners must be connected beforehand.
void FloppyFormatter::start(const FormatRequest &request) {
    if (m_running)
        return;
    m_request = request;
    m_running = true;
    const FloppyGeometry &geometry = floppyGeometry(request.capacity);
    if (const QString problem = volumeLabelProblem(request.label); !problem.isEmpty())
        return finish(FormatOutcome::Failed, problem);
    if (m_mkfs.isEmpty())
        m_mkfs = findMkfsProgram();
    if (m_mkfs.isEmpty())
        return finish(
            FormatOutcome::Failed,
            QStringLiteral("mkfs.fat, the program that makes the file system, is not installed "
                           "(it comes with the package dosfstools)."));
    if (const auto problem = targetProblem(request.device, geometry))
        return finish(FormatOutcome::Failed, *problem);
    // A quick format skips the zeroing and only makes a new file system.
    if (request.quick)
        return makeFileSystem();

    const QByteArray path = QFile::encodeName(request.device);
    m_fd.reset(::open(path.constData(), O_WRONLY | O_CLOEXEC));
    if (!m_fd)
        return finish(FormatOutcome::Failed, openErrorMessage(errno, request.device, false, {}));
    struct stat st {};
    // A real drive is written through to the disk track by track, so the
    // progress shows the disk and not the page cache.
    m_syncEachTrack = ::fstat(m_fd.get(), &st) == 0 && S_ISBLK(st.st_mode);
    m_track = 0;
    emit progress(0, geometry.tracks());
    m_step.start();
}

void FloppyFormatter::writeNextTrack() {
    const FloppyGeometry &geometry = floppyGeometry(m_request.capacity);
    // One track of zeros is written per call; m_track counts the tracks already done and so gives
    // the offset of the next one.
    const QByteArray zeros(geometry.trackBytes(), '\0');
    const off_t offset = off_t(m_track) * geometry.trackBytes();
    auto writeFailed = [&](int err) {
        finish(FormatOutcome::Failed,
               QStringLiteral("Writing to the disk in drive A: (%1) failed at track %2 of %3: %4. "
                              "The disk may be damaged.")
                   .arg(m_request.device)
                   .arg(m_track)
                   .arg(geometry.tracks())
                   .arg(errnoText(err)));
    };
    // A write that takes nothing counts as a full disk.
    if (!writeAllAt(m_fd.get(), zeros.constData(), zeros.size(), offset))
        return writeFailed(errno);
    // Syncing here ties a bad spot to the track it is on; otherwise the error would come up only
    // at the final fsync, which cannot name a track.
    if (m_syncEachTrack && ::fdatasync(m_fd.get()) != 0)
        return writeFailed(errno);
    ++m_track;
    emit progress(m_track, geometry.tracks());
    if (m_track < geometry.tracks())
        return;
    m_step.stop();
    // Moved to a local so that the descriptor is closed, and its errors are seen, before mkfs.fat
    // opens the target itself. The fsync also covers regular files, which are not synced track by
    // track.
    FileDescriptor disk = std::move(m_fd);
    if (::fsync(disk.get()) != 0 || !disk.close())
        return finish(FormatOutcome::Failed,
                      QStringLiteral("Writing to the disk in drive A: (%1) failed: %2.")
                          .arg(m_request.device, errnoText(errno)));
    makeFileSystem();
}

void FloppyFormatter::makeFileSystem() {
    const FloppyGeometry &geometry = floppyGeometry(m_request.capacity);
    m_process = new QProcess(this);
    m_process->setProgram(m_mkfs);
    m_process->setArguments(mkfsArguments(geometry, m_request.label, m_request.device));
    connect(m_process, &QProcess::finished, this, &FloppyFormatter::mkfsFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess does not emit `finished` for a program that never started, so that case must
        // end the run here. A crash also emits `finished` and is left to mkfsFinished.
        if (error == QProcess::FailedToStart)
            finish(FormatOutcome::Failed, QStringLiteral("%1 could not be started: %2.")
                                              .arg(m_mkfs, m_process->errorString()));
    });
    m_process->start();
}

void FloppyFormatter::mkfsFinished(int exitCode, QProcess::ExitStatus status) {
    if (!m_running)
        return;
    if (status != QProcess::NormalExit || exitCode != 0) {
        // The program's own error output explains the failure best; the exit code or a note about
        // the crash is used only when it printed nothing.
        QString output = QString::fromLocal8Bit(m_process->readAllStandardError()).trimmed();
        if (output.isEmpty())
            output = status == QProcess::NormalExit
                         ? QStringLiteral("it ended with exit code %1.").arg(exitCode)
                         : QStringLiteral("it stopped unexpectedly.");
        return finish(
            FormatOutcome::Failed,
            QStringLiteral("mkfs.fat could not make the file system on drive A: (%1):\n%2")
                .arg(m_request.device, output));
    }
    // Exit code 0 alone does not count as success: the new file system must also be readable, and
    // the figures shown come from the disk itself.
    const auto summary = readFatSummary(m_request.device);
    if (!summary)
        return finish(
            FormatOutcome::Failed,
            QStringLiteral(
                "The file system was made, but it cannot be read back from drive A: (%1). "
                "The disk may be damaged.")
                .arg(m_request.device));
    finish(FormatOutcome::Completed, summaryText(*summary));
}

void FloppyFormatter::cancel() {
    if (!m_running)
        return;
    finish(FormatOutcome::Cancelled,
           QStringLiteral(
               "Format was cancelled before it was complete. The disk in drive A: may hold no "
               "usable file system now."));
}

// The single end of a run. All state is cleared before the signal goes out, so a listener may call
// `start` again from its handler; callers must therefore do nothing more with the run after this
// returns.
void FloppyFormatter::finish(FormatOutcome::Status status, const QString &message) {
    m_step.stop();
    m_fd.reset();
    if (m_process) {
        QProcess *process = m_process;
        m_process = nullptr;
        // Disconnected before the kill, because waitForFinished would otherwise deliver the
        // process's signals and enter `finish` a second time.
        process->disconnect(this);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
        // Deleted later, not at once, since this may be running inside a signal the process itself
        // emitted.
        process->deleteLater();
    }
    m_running = false;
    emit finished(FormatOutcome{status, message});
}
