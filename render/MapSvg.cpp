// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/MapSvg.h"

#include "render/MapPicture.h"

#if KIT_MAP_SVG
#include <QSaveFile>
#include <QPainter>
#include <QSvgGenerator>
#endif

namespace render {

#if KIT_MAP_SVG
// Writes the map as SVG by running paintMap on a QSvgGenerator, at zoom 1 so that the texts are
// included. The path version opens a file, hands it to the device version and commits it. In
// builds without SVG support the same functions exist but report failure.
bool mapSvgAvailable() { return true; }

bool writeMapSvg(const core::ConversationMap& map, QIODevice* device)
{
    QSvgGenerator svg;
    svg.setOutputDevice(device);
    svg.setSize(QSize(map.width(), map.height()));
    svg.setViewBox(QRect(0, 0, map.width(), map.height()));
    svg.setTitle(QStringLiteral("Conversation map"));
    svg.setResolution(96);
    {
        // The inner block ends the painter before the function returns, so the generator has
        // finished the document by the time the caller commits the file.
        QPainter p(&svg);
        p.fillRect(QRect(0, 0, map.width(), map.height()), Qt::white);
        paintMap(p, map, QRectF(0, 0, map.width(), map.height()), 1.0);
    }
    return true;
}

bool writeMapSvg(const core::ConversationMap& map, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeMapSvg(map, &file) || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
#else
bool mapSvgAvailable() { return false; }

bool writeMapSvg(const core::ConversationMap&, QIODevice*) { return false; }

bool writeMapSvg(const core::ConversationMap&, const QString&, QString* error)
{
    if (error)
        *error = QStringLiteral("this build has no SVG support (Qt's SVG module was missing)");
    return false;
}
#endif

} // namespace render
