/*
 * Compares a file's present stamp with up to two known versions: the loaded one and one the user
 * kept the text over. reset() sets the first; compare() remembers the version it reports as
 * changed, and keepText() makes that one known too. notice() goes through compare() and adds a
 * memory for removals.
 */
#include "document/diskchange.h"

#include "base/filecontent.h"
#include "document/journalrecovery.h"

void DiskChangeCheck::reset(const std::optional<journal::FileStamp> &loaded) {
    m_loaded.reset();
    if (loaded)
        m_loaded = Version{loaded->size, loaded->modifiedNs, loaded->contentHash};
    m_kept.reset();
    m_lastChanged.reset();
    m_removalTold = false;
}

// nowHash is shared by the calls of one check: the outer optional is empty until the file is read,
// the inner one when reading failed.
bool DiskChangeCheck::same(Version &known, const journal::FileStamp &now,
                           std::optional<std::optional<quint64>> &nowHash,
                           const HashReader &hashNow) {
    // Another size is another content: no need to read it.
    if (known.size >= 0 && known.size != now.size)
        return false;
    if (known.size >= 0 && known.modifiedNs >= 0 && known.modifiedNs == now.modifiedNs)
        return true;
    if (!known.hash)
        return false;
    if (!nowHash)
        nowHash = hashNow();
    // An unreadable file cannot be shown to be the same, so it ends up as Changed.
    if (!*nowHash || **nowHash != *known.hash)
        return false;
    known.size = now.size;
    known.modifiedNs = now.modifiedNs;
    return true;
}

DiskChange DiskChangeCheck::compare(const std::optional<journal::FileStamp> &now,
                                    const HashReader &hashNow) {
    if (!m_loaded)
        return DiskChange::Unchanged;
    if (!now)
        return DiskChange::Removed;
    // Read at most once per check, and only where size and time cannot tell.
    std::optional<std::optional<quint64>> nowHash;
    if (same(*m_loaded, *now, nowHash, hashNow))
        return DiskChange::Unchanged;
    // The loaded version still counts after a keepText(), so a file put back to it is unchanged.
    if (m_kept && same(*m_kept, *now, nowHash, hashNow))
        return DiskChange::Unchanged;
    // Kept with its hash, should the user keep the text over it: touching
    // that version later does not ask again.
    if (!nowHash)
        nowHash = hashNow();
    m_lastChanged = Version{now->size, now->modifiedNs, *nowHash};
    return DiskChange::Changed;
}

DiskChange DiskChangeCheck::notice(const std::optional<journal::FileStamp> &now,
                                   const HashReader &hashNow) {
    const DiskChange change = compare(now, hashNow);
    // The file is there again, so a later removal is told anew.
    if (change != DiskChange::Removed) {
        m_removalTold = false;
        return change;
    }
    if (m_removalTold)
        return DiskChange::Unchanged;
    m_removalTold = true;
    return DiskChange::Removed;
}

void DiskChangeCheck::keepText() {
    if (m_lastChanged)
        m_kept = m_lastChanged;
}

// The hash is passed as a function so that the file is read only if compare() asks for it.
DiskChange DiskChangeCheck::compare(QByteArrayView nativePath) {
    return compare(fileStampNow(nativePath), [&] { return contentHashOfFile(nativePath); });
}

DiskChange DiskChangeCheck::notice(QByteArrayView nativePath) {
    return notice(fileStampNow(nativePath), [&] { return contentHashOfFile(nativePath); });
}
