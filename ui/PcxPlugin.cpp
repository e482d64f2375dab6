// SPDX-License-Identifier: GPL-3.0-or-later
// The PCX image format for Qt's picture loaders. This file is linked into every program and
// test of the kit (see ui/CMakeLists.txt), so QImage, QPixmap and QImageReader read ".pcx"
// files by their extension everywhere.
#include "ui/PcxReader.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QIODevice>
#include <QtPlugin>

namespace ui {

class PcxHandler final : public QImageIOHandler {
public:
    bool canRead() const override
    {
        if (!device() || !looksLikePcx(device()->peek(4)))
            return false;
        setFormat("pcx");
        return true;
    }

    bool read(QImage* image) override
    {
        if (!device())
            return false;
        // The header decides whether the picture may be read at all, before its data is.
        if (!device()->isSequential()
            && !pcxHeaderProblem(device()->peek(128), device()->size() - device()->pos()).isEmpty())
            return false;
        PcxResult result = decodePcx(device()->readAll());
        if (!result.ok())
            return false;
        *image = result.image;
        return true;
    }
};

class PcxPlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "pcx.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        if (format.toLower() == "pcx")
            return CanRead;
        if (!format.isEmpty())
            return {};
        if (device && device->isReadable() && looksLikePcx(device->peek(4)))
            return CanRead;
        return {};
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new PcxHandler;
        handler->setDevice(device);
        handler->setFormat(format.isEmpty() ? QByteArray("pcx") : format);
        return handler;
    }
};

} // namespace ui

#include "PcxPlugin.moc"

Q_IMPORT_PLUGIN(PcxPlugin)
