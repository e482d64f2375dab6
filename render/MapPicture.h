// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Draws the conversation map (core/ConversationMap.h) with a painter: boxes, the arrows of the
// reading order, gotos, deletes and references to nothing, and the marks of a view (the
// selected box, the dialog a play shows and its route). The same drawing serves the editor's
// map, the exported pictures and convoria-cli's pictures.
#include "core/ConversationMap.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <string>

#include <vector>

class QImage;
class QPainter;

namespace render {

struct MapMarks {
    int selected = -1;        // box index
    int playing = -1;         // box the play shows
    std::vector<int> route;   // boxes the play went through, in order
};

struct MapColours {
    static QColor player() { return QColor(0xdb, 0xe8, 0xff); }
    static QColor playerEdge() { return QColor(0x2f, 0x5f, 0xb3); }
    static QColor entity() { return QColor(0xdf, 0xf3, 0xdf); }
    static QColor entityEdge() { return QColor(0x2e, 0x7d, 0x32); }
    static QColor decision() { return QColor(0xff, 0xf2, 0xc8); }
    static QColor decisionEdge() { return QColor(0xb0, 0x80, 0x10); }
    static QColor reading() { return QColor(0x33, 0x33, 0x33); }
    static QColor jump() { return QColor(0x7b, 0x3f, 0xbf); }
    static QColor removal() { return QColor(0xc0, 0x39, 0x2b); }
    static QColor warning() { return QColor(0xd3, 0x54, 0x00); }
    static QColor unreachable() { return QColor(0xee, 0xee, 0xee); }
    static QColor unreachableText() { return QColor(0x88, 0x88, 0x88); }
    static QColor selection() { return QColor(0x1e, 0x64, 0xc8); }
    static QColor play() { return QColor(0xff, 0xa0, 0x00); }
};

// Below this zoom only the shapes and numbers are drawn; below kMapShapesOnly, no texts.
constexpr double kMapNumbersOnly = 0.5;
constexpr double kMapShapesOnly = 0.22;

// Draws the part of the map inside visible (map coordinates). The painter's transform maps map
// coordinates to the device; zoom is its scale (it chooses how much text is legible).
void paintMap(QPainter& painter, const core::ConversationMap& map, const QRectF& visible, double zoom,
              const MapMarks& marks = {});

// The whole map as a picture, at scale.
QImage mapImage(const core::ConversationMap& map, double scale = 1.0);
// The scale at which the whole map fits a picture of at most 16384 pixels a side.
double mapPictureScale(const core::ConversationMap& map);
// Writes the whole map as a PNG file (replacing the file only once it is complete); false with
// the reason in error when it cannot.
bool writeMapPng(const core::ConversationMap& map, const QString& path, QString* error);

// What a screen reader says of a box: "Dialog3, Entity: Halt! Who goes there?".
// problem: the box's first finding of the conversation check, if any.
QString describeMapBox(const core::MapBox& box, const std::string& problem = {});

} // namespace render
