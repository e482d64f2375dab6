// SPDX-License-Identifier: GPL-3.0-or-later
// The lint command's measure, a plugin that convoria-cli loads when it measures: the fonts of
// an offscreen window system, through render/.
#include "cli/FitPluginInterface.h"

#include "render/PanelFit.h"
#include "render/PanelLook.h"

#include <QDir>
#include <QGuiApplication>

namespace cli {
namespace {

// Qt's own messages (a missing runtime folder, a font that is not there) stay out of lint's
// output while it measures.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

class QtLintFit final : public LintFit {
public:
    explicit QtLintFit(const core::PanelConfig& config) : previous_(qInstallMessageHandler(quiet))
    {
        if (!QCoreApplication::instance()) {
#ifdef Q_OS_WIN
            // The offscreen window system of Windows reads the fonts of one folder: the
            // system's, where installed fonts are, unless told otherwise.
            if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
                const QString windows = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows"));
                qputenv("QT_QPA_FONTDIR", QDir(windows).filePath(QStringLiteral("Fonts")).toUtf8());
            }
#endif
            // One application for the process, on no display.
            static int argc = 3;
            static char name[] = "convoria-cli", option[] = "-platform", platform[] = "offscreen";
            static char* argv[] = {name, option, platform, nullptr};
            new QGuiApplication(argc, argv);
        }
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            unavailable_ = true;
            return;
        }
        look_ = render::loadPanelLook(config);
        if (look_.measurable())
            fit_ = std::make_unique<render::PanelFit>(look_);
    }
    ~QtLintFit() override { qInstallMessageHandler(previous_); }

    const core::PanelTextFit* fit() const override { return fit_.get(); }
    bool unavailable() const { return unavailable_; }
    const render::PanelLook& look() const { return look_; }

private:
    QtMessageHandler previous_;
    bool unavailable_ = false;
    render::PanelLook look_;
    std::unique_ptr<render::PanelFit> fit_;
};

} // namespace
} // namespace cli

KIT_FIT_PLUGIN_EXPORT cli::LintFit* convoria_cli_open_fit_1(const core::PanelConfig& config,
                                                            std::vector<std::string>& notes)
{
    auto fit = std::make_unique<cli::QtLintFit>(config);
    if (fit->unavailable()) {
        notes.push_back("the fit check needs a window system's fonts, which this program cannot start");
        return fit.release();
    }
    for (const QString& note : render::fitNotes(fit->look()))
        notes.push_back(note.toStdString());
    return fit.release();
}

// The function's type is the one convoria-cli calls it through.
static_assert(std::is_same_v<decltype(&convoria_cli_open_fit_1), cli::OpenFitFunction>);
