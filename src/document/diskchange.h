#pragma once
// Whether the file a document came from still holds what was loaded or last
// saved, told from the stamp the journal keeps of it (size, modification
// time, content hash). Size and time decide where they can; the content is
// read and hashed only when the size is the same and the time is not, so a
// file that was merely touched, or written again with the same bytes, counts
// as unchanged.

#include "document/journalformat.h"

#include <functional>
#include <optional>

enum class DiskChange {
    Unchanged, // the file holds the loaded text, or a version the user already heard of
    Changed,   // other bytes than loaded
    Removed,   // no longer a regular file by that name
};

class DiskChangeCheck {
public:
    // The content hash of the file as it is now; nullopt when it cannot be read.
    using HashReader = std::function<std::optional<quint64>()>;

    // The file as loaded or saved, or nullopt for a text that no file
    // holds (Untitled, recovered): then nothing is ever reported.
    void reset(const std::optional<journal::FileStamp> &loaded);

    // What became of the file, now being its size and time (nullopt: gone).
    // A version the user chose to keep the text over (keepText) counts as
    // unchanged.
    DiskChange compare(const std::optional<journal::FileStamp> &now, const HashReader &hashNow);
    // The same for the notice at activation, where a removal is told once:
    // until the file is back, later checks find it unchanged.
    DiskChange notice(const std::optional<journal::FileStamp> &now, const HashReader &hashNow);
    // The same for the file at nativePath as it is now.
    DiskChange compare(QByteArrayView nativePath);
    DiskChange notice(QByteArrayView nativePath);
    // The user kept the text over the file as it was last found changed:
    // that version is not reported again, a later change is.
    void keepText();

private:
    struct Version {
        qint64 size = -1; // -1: not known
        qint64 modifiedNs = -1;
        std::optional<quint64> hash;
    };
    // Whether now is the version known; a match by content takes over
    // now's time, so the next check needs no hash.
    static bool same(Version &known, const journal::FileStamp &now,
                     std::optional<std::optional<quint64>> &nowHash, const HashReader &hashNow);

    std::optional<Version> m_loaded;
    std::optional<Version> m_kept;
    std::optional<Version> m_lastChanged;
    bool m_removalTold = false;
};
