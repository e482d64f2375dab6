// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests built for Windows and run under Wine on Linux. Wine passes no QT_* variable
// from Linux to a Windows program, so the tests choose their window system here, before main:
// the offscreen platform (a test program that sets its own keeps it), with the fonts of the
// Linux machine (DejaVu), so that texts are measured in the same faces on both systems, and
// in the style the tests' pictures and sizes were taken in (Fusion); the programs themselves
// keep the native style, which the smoke test of the installed programs shows. The font
// database of the offscreen platform on Windows reads the font files of one folder and knows no
// desktop font: the programs get Linux's, "Sans Serif" at 9 points, which is DejaVu Sans there.
#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QtGlobal>

namespace {

const bool environmentSet = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", KIT_TEST_FONT_DIR);
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        qputenv("QT_STYLE_OVERRIDE", "fusion");
    return true;
}();

void linuxDesktopFont()
{
    QFont::insertSubstitution(QStringLiteral("Sans Serif"), QStringLiteral("DejaVu Sans"));
    QGuiApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(linuxDesktopFont)
