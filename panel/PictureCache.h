// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoded pictures kept by path, so that the preview reads a picture file once per change of
// its name or of the file itself (its time, size or status), not at every mouse event.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>

namespace vistrel {

class PictureCache {
public:
    // At most this many pictures are kept; the one used longest ago goes first.
    static constexpr int kKept = 24;

    // The picture at path as ui::loadPicture reads it (format as there). A picture already
    // read is given again while the file keeps its modification time, size and status time;
    // otherwise the file is read anew. A file that cannot be read gives a null image and error
    // (again without reading, until the file changes).
    QImage picture(const QString& path, QString* error, const QByteArray& format = {});

    // How many times a file has been read (decoded or tried), for tests and measurements.
    int reads() const { return reads_; }
    void clear() { entries_.clear(); }

private:
    struct Stamp {
        QDateTime modified;
        QDateTime statusChanged;
        qint64 size = -1;
        bool operator==(const Stamp& o) const
        {
            return modified == o.modified && statusChanged == o.statusChanged && size == o.size;
        }
    };
    struct Entry {
        Stamp stamp;
        QImage image;
        QString error;
        quint64 used = 0;
    };
    static Stamp stampOf(const QString& path);

    QHash<QString, Entry> entries_;  // by format, "|" and path
    quint64 clock_ = 0;
    int reads_ = 0;
};

} // namespace vistrel
