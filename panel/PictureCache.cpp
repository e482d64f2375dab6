// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PictureCache.h"

#include "ui/PcxReader.h"

#include <QFileInfo>

#include <algorithm>

namespace vistrel {

PictureCache::Stamp PictureCache::stampOf(const QString& path)
{
    const QFileInfo info(path);
    // A missing file keeps the default size of -1, which picture() takes as the sign never to
    // reuse an entry.
    if (!info.exists())
        return {};
    return {info.lastModified(), info.metadataChangeTime(), info.size()};
}

QImage PictureCache::picture(const QString& path, QString* error, const QByteArray& format)
{
    const QString key = QString::fromLatin1(format) + QLatin1Char('|') + path;
    // The stamp is taken before the read, so a file rewritten during loading no longer matches it
    // and is read again next time.
    const Stamp stamp = stampOf(path);
    auto found = entries_.find(key);
    // A name that is no file now is read every time (it says why); a file is read once.
    if (found != entries_.end() && stamp.size >= 0 && found->stamp == stamp) {
        found->used = ++clock_;
        // A failed read is kept too, so its message is repeated here; on success the caller's
        // string is left untouched.
        if (found->image.isNull() && error)
            *error = found->error;
        return found->image;
    }
    ++reads_;
    Entry entry;
    entry.stamp = stamp;
    entry.image = ui::loadPicture(path, &entry.error, format);
    entry.used = ++clock_;
    if (entry.image.isNull() && error)
        *error = entry.error;
    // Replacing an entry under its own key does not grow the table, so only a new key at the limit
    // evicts one.
    if (entries_.size() >= kKept && !entries_.contains(key)) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const Entry& a, const Entry& b) { return a.used < b.used; });
        entries_.erase(oldest);
    }
    entries_.insert(key, entry);
    return entry.image;
}

} // namespace vistrel
