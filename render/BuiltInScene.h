// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QImage>

namespace render {

// The scene the previews and the play draw the panel over: an outdoor game landscape at dusk,
// 800 by 600, the same on every call.
QImage builtInScene();

} // namespace render
