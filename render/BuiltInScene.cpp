// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/BuiltInScene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>

namespace render {

namespace {

// A small fixed pseudo-random sequence, so the scene looks the same on every start.
struct Sequence {
    std::uint32_t state;
    int next(int range)
    {
        // Unsigned arithmetic wraps at 32 bits, which keeps the sequence defined and repeatable.
        // The low 8 bits are dropped because they vary least in such a generator. range must be
        // above 0; results run from 0 to range - 1.
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % std::uint32_t(range));
    }
};

} // namespace

QImage builtInScene()
{
    // The new image's pixels are uninitialised, so the layers must cover it all: the sky fills
    // rows 0 to 389, and the first ridge reaches from row 330 or higher down to the bottom. Later
    // shapes paint over earlier ones, so the drawing order is the depth order.
    QImage scene(800, 600, QImage::Format_RGB32);
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing);

    // Sky: night blue above, glowing orange at the horizon.
    QLinearGradient sky(0, 0, 0, 390);
    sky.setColorAt(0.0, QColor(18, 20, 58));
    sky.setColorAt(0.45, QColor(72, 46, 104));
    sky.setColorAt(0.75, QColor(196, 92, 88));
    sky.setColorAt(1.0, QColor(250, 170, 80));
    p.fillRect(QRect(0, 0, 800, 390), sky);

    Sequence rng{20240607u};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 90; ++i) {
        const int x = rng.next(800), y = rng.next(170);
        const int b = 150 + rng.next(100);
        // b runs from 150 to 249, so the extra 20 for blue needs the cap at 255: 249 would give
        // 269.
        p.setBrush(QColor(b, b, std::min(255, b + 20), 120 + rng.next(130)));
        p.drawEllipse(QPointF(x, y), 0.9, 0.9);
    }

    // The setting sun with its glow.
    QRadialGradient glow(QPointF(560, 372), 170);
    glow.setColorAt(0.0, QColor(255, 226, 150, 230));
    glow.setColorAt(0.2, QColor(255, 170, 90, 140));
    // Alpha falls to 0 exactly at the circle's radius of 170, so the glow has no visible rim.
    glow.setColorAt(1.0, QColor(255, 120, 80, 0));
    p.setBrush(glow);
    p.drawEllipse(QPointF(560, 372), 170, 170);
    p.setBrush(QColor(255, 214, 128));
    p.drawEllipse(QPointF(560, 380), 34, 34);

    // Far mountains, nearer hills.
    const auto ridge = [&](int base, int height, int step, QColor colour, std::uint32_t seed) {
        Sequence r{seed};
        QPainterPath path(QPointF(0, 600));
        // Running one step past 800 puts the last peak at or beyond the right edge, leaving no gap
        // there: step 28 ends at 812.
        for (int x = 0; x <= 800 + step; x += step)
            path.lineTo(x, base - r.next(height));
        path.lineTo(800, 600);
        path.closeSubpath();
        p.setBrush(colour);
        p.drawPath(path);
    };
    // Peaks lie between base - height + 1 and base, here rows 221 to 330. Each call has its own
    // seed, so changing one ridge leaves the others as they are.
    ridge(330, 110, 40, QColor(88, 58, 110), 7u);
    ridge(370, 70, 28, QColor(58, 40, 82), 11u);
    ridge(410, 40, 22, QColor(34, 30, 56), 13u);

    // Meadow with a path and a lake that mirrors the sky.
    QLinearGradient meadow(0, 400, 0, 600);
    meadow.setColorAt(0.0, QColor(36, 44, 44));
    meadow.setColorAt(1.0, QColor(16, 26, 22));
    p.setBrush(meadow);
    p.drawRect(QRect(0, 405, 800, 195));
    QLinearGradient lake(0, 430, 0, 480);
    lake.setColorAt(0.0, QColor(214, 126, 90));
    lake.setColorAt(1.0, QColor(70, 54, 96));
    p.setBrush(lake);
    p.drawEllipse(QRectF(440, 428, 260, 46));
    QPainterPath road(QPointF(250, 600));
    road.cubicTo(300, 520, 420, 470, 390, 420);
    road.lineTo(402, 420);
    road.cubicTo(450, 480, 360, 540, 380, 600);
    road.closeSubpath();
    p.setBrush(QColor(92, 80, 72));
    p.drawPath(road);

    // Fir trees and a small house with a lit window.
    const auto tree = [&](qreal x, qreal base, qreal h) {
        p.setBrush(QColor(10, 16, 14));
        for (int tier = 0; tier < 3; ++tier) {
            // Each tier starts 0.22 h lower but is 0.42 h tall, so neighbours overlap. With base
            // 500 and h 100 the tops are at 400, 422 and 444, and the half-widths 22, 32 and 42.
            const qreal top = base - h + tier * h * 0.22;
            const qreal w = h * (0.22 + tier * 0.1);
            QPolygonF triangle;
            triangle << QPointF(x, top) << QPointF(x - w, top + h * 0.42) << QPointF(x + w, top + h * 0.42);
            p.drawPolygon(triangle);
        }
        p.drawRect(QRectF(x - h * 0.03, base - h * 0.12, h * 0.06, h * 0.12));
    };
    Sequence trees{99u};
    for (int i = 0; i < 9; ++i)
        tree(20 + i * 26 + trees.next(10), 470 + trees.next(30), 90 + trees.next(60));
    tree(740, 520, 160);
    tree(780, 560, 120);
    p.setBrush(QColor(26, 22, 30));
    p.drawRect(QRectF(150, 430, 70, 46));
    QPolygonF roof;
    // The eaves stand out 10 pixels on each side, and the roof overlaps the wall by 2 rows so that
    // no seam shows.
    roof << QPointF(140, 432) << QPointF(185, 398) << QPointF(230, 432);
    p.drawPolygon(roof);
    p.setBrush(QColor(255, 200, 110));
    p.drawRect(QRectF(190, 444, 14, 12));
    return scene;
}

} // namespace render
