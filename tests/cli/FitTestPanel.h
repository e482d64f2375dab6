// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small panel the fit check tests measure against: its pictures as one-colour BMP files
// in a scratch folder, and its PanelConfig.
#include "core/PanelConfig.h"
#include "../core/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fittest {

// An uncompressed 24-bit BMP of one colour.
inline std::string bmp(int width, int height)
{
    const int row = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54u + std::uint32_t(row * height);
    std::string b(size, '\0');
    const auto put = [&b](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(38, 3780, 4);
    put(42, 3780, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            put(54 + std::size_t(y * row + x * 3), 0x80C0E0, 3);
    return b;
}

// Writes a PanelConfig named name into folder whose pictures exist there: a 200 x 60 panel,
// a 20 x 12 next button, 16 x 16 choice buttons at decisionLeft, 4, a button's height apart,
// the text box at 10, 10; returns its path.
inline std::string writePanel(scratch::ScratchFolder& folder, const std::string& playerFont,
                              const std::string& entityFont, const std::string& name = "panel.ini",
                              int decisionLeft = 10)
{
    core::PanelConfig c;
    const auto picture = [&folder](const std::string& file, int w, int h) {
        scratch::writeBytes(folder.file(file), bmp(w, h));
        return folder.file(file);
    };
    c.bgImage = picture("panel.bmp", 200, 60);
    c.nextUp = c.nextOver = c.nextDown = picture("next.bmp", 20, 12);
    c.choiceUp = c.choiceOver = c.choiceDown = picture("choice.bmp", 16, 16);
    c.decisionLeft = decisionLeft;
    c.decisionTop = 4;
    c.decisionDistanceY = 16;
    c.textLeft = 10;
    c.textTop = 10;
    c.playerFont = playerFont;
    c.entityFont = entityFont;
    const std::string ini = folder.file(name);
    core::save_config(c, ini);
    return ini;
}

} // namespace fittest
