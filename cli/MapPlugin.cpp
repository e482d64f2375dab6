// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin that draws convoria-cli's map pictures with the editor's drawing (render/), on
// Qt's offscreen platform.
#include "cli/MapPluginInterface.h"

#include "render/MapPicture.h"
#include "render/MapSvg.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

KIT_MAP_PLUGIN_EXPORT bool convoria_cli_map_picture_1(const core::ConversationMap& map, const std::string& format,
                                                       std::string& bytes, std::string& error)
{
    // Qt's notes about the platform (no runtime folder, ...) are no concern of the command.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (!QCoreApplication::instance()) {
        // One application for the process, on no display.
        static int argc = 3;
        static char name[] = "convoria-cli", option[] = "-platform", platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        new QGuiApplication(argc, argv);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool done = false;
    if (format == "svg") {
        done = render::writeMapSvg(map, &buffer);
        if (!done)
            error = "this build has no SVG support (Qt's SVG module was missing)";
    } else {
        done = render::mapImage(map, render::mapPictureScale(map)).save(&buffer, "PNG");
        if (!done)
            error = "the picture could not be made";
    }
    if (done)
        bytes.assign(buffer.data().constData(), static_cast<std::size_t>(buffer.data().size()));
    return done;
}
