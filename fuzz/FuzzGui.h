// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt Gui application the drawing targets need: offscreen, with pictures kept small.
#include <QGuiApplication>
#include <QImageReader>

#include <cstdlib>

// fontconfig keeps its caches for the life of the process, allocated on first use; they are
// not the kit's leaks.
// Defined here, not inline: each drawing target is one source file.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace fuzzgui {

inline void start(int* argc, char*** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Decoded pictures stay within 8 MB, so a panel picture the input names cannot exhaust memory
    // before the code under test sees it.
    QImageReader::setAllocationLimit(8);
    static QGuiApplication app(*argc, *argv);
}

} // namespace fuzzgui
