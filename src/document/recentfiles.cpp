/*
 * Reads the shared bookmark list into memory for each call, picks this program's entries out of it
 * by application name, and writes the whole list back when one was added or removed. Entries are
 * keyed by file URI, so paths are turned into URIs on the way in and back into native paths on the
 * way out. A list that fails to load comes back as nullptr, and adding, listing and clearing then
 * return before anything can be stored.
 */
#include <glib.h>

#include "document/recentfiles.h"

#include "base/nativepath.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

namespace {
struct BookmarkFree {
    void operator()(GBookmarkFile *file) const { g_bookmark_file_free(file); }
};
using Bookmarks = std::unique_ptr<GBookmarkFile, BookmarkFree>;

struct GFreeDeleter {
    void operator()(void *p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

// The list as it is on disk; nullptr when it is there but cannot be read.
Bookmarks load(const QString &path) {
    Bookmarks bookmarks(g_bookmark_file_new());
    GError *error = nullptr;
    if (g_bookmark_file_load_from_file(bookmarks.get(), nativePath(path).constData(), &error))
        return bookmarks;
    // Only a missing file keeps the empty list made above, so the first add can create it; a
    // denied or malformed one gives nullptr. The error is examined before it is freed.
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    g_error_free(error);
    return missing ? std::move(bookmarks) : nullptr;
}

bool store(GBookmarkFile *bookmarks, const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // GLib writes a new file beside it and renames it over the old one.
    return g_bookmark_file_to_file(bookmarks, nativePath(path).constData(), nullptr);
}

GString_ uriOf(const QString &path) {
    return GString_(g_filename_to_uri(nativePath(path).constData(), nullptr, nullptr));
}
} // namespace

RecentFiles::RecentFiles()
    : RecentFiles(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      QStringLiteral("/recently-used.xbel"),
                  QStringLiteral("vornemo")) {}

RecentFiles::RecentFiles(QString listPath, QString application)
    : m_listPath(std::move(listPath)), m_application(std::move(application)) {}

void RecentFiles::add(const QString &path) const {
    const Bookmarks bookmarks = load(m_listPath);
    const GString_ uri = uriOf(path);
    if (!bookmarks || !uri)
        return;
    const QByteArray name = m_application.toUtf8();
    // Only a new item gets a MIME type, so one that another program stored for the same file
    // stays.
    if (!g_bookmark_file_has_item(bookmarks.get(), uri.get())) {
        const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
        g_bookmark_file_set_mime_type(bookmarks.get(), uri.get(), mime.toUtf8().constData());
    }
    // Registers the program for the file, or counts one more use and
    // stamps it with the time now.
    g_bookmark_file_add_application(bookmarks.get(), uri.get(), name.constData(),
                                    (name + " %u").constData());
    store(bookmarks.get(), m_listPath);
}

QList<QString> RecentFiles::files() const {
    const Bookmarks bookmarks = load(m_listPath);
    if (!bookmarks)
        return {};
    const QByteArray name = m_application.toUtf8();
    struct Entry {
        QString path;
        gint64 stamp;
    };
    std::vector<Entry> entries;
    gsize count = 0;
    char **uris = g_bookmark_file_get_uris(bookmarks.get(), &count);
    for (gsize i = 0; i < count; ++i) {
        // The stamp stays owned by the bookmark list, so it is not freed here.
        GDateTime *stamp = nullptr;
        if (!g_bookmark_file_get_application_info(bookmarks.get(), uris[i], name.constData(),
                                                  nullptr, nullptr, &stamp, nullptr))
            continue;
        // Null for a URI that names no local file; such an entry is left out.
        const GString_ file(g_filename_from_uri(uris[i], nullptr, nullptr));
        // Stamps count microseconds, so uses within one second still sort: 5 s and 20 µs give
        // 5000020. An entry without a stamp gets 0 and sinks to the end.
        if (file)
            entries.push_back(
                {pathFromNative(file.get()),
                 stamp ? g_date_time_to_unix(stamp) * 1000000 + g_date_time_get_microsecond(stamp)
                       : 0});
    }
    g_strfreev(uris);
    // Sorting comes before the cut at Shown, since the list's own order says nothing of age. Equal
    // stamps keep their order in the list.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.stamp > b.stamp; });
    QList<QString> result;
    for (const Entry &entry : entries) {
        if (result.size() == Shown)
            break;
        result.append(entry.path);
    }
    return result;
}

void RecentFiles::clear() const {
    const Bookmarks bookmarks = load(m_listPath);
    if (!bookmarks)
        return;
    const QByteArray name = m_application.toUtf8();
    gsize count = 0;
    // The URIs are a copy, so removing items inside the loop does not disturb it.
    char **uris = g_bookmark_file_get_uris(bookmarks.get(), &count);
    bool changed = false;
    for (gsize i = 0; i < count; ++i) {
        if (!g_bookmark_file_has_application(bookmarks.get(), uris[i], name.constData(), nullptr))
            continue;
        g_bookmark_file_remove_application(bookmarks.get(), uris[i], name.constData(), nullptr);
        // An entry no program uses any more goes as well.
        gsize left = 0;
        char **apps = g_bookmark_file_get_applications(bookmarks.get(), uris[i], &left, nullptr);
        g_strfreev(apps);
        if (left == 0)
            g_bookmark_file_remove_item(bookmarks.get(), uris[i], nullptr);
        changed = true;
    }
    g_strfreev(uris);
    // A list without entries of this program is not rewritten.
    if (changed)
        store(bookmarks.get(), m_listPath);
}
