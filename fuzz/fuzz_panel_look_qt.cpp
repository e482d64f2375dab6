// SPDX-License-Identifier: GPL-3.0-or-later
// A PanelConfig as the play window, the designer's previews and lint's fit check use it: its
// pictures and fonts read (loadPanelLookFile), the dialog or decision panel composed over a
// scene, every button state drawn, and the texts measured. The input is the PanelConfig, a NUL
// byte, then the texts: the first byte picks the panel and who speaks, lines are split at '\n'
// and choices at '|'. The PanelConfig may name the pictures and the glyph sheet that the target
// leaves in fuzzfile::sharedFolder() (/dev/shm/kit-fuzz-files/panel.bmp, button.bmp,
// avatar.bmp, sheet.bmp), as the seeds do, or any other file.
#include "FuzzCheck.h"
#include "FuzzFile.h"
#include "FuzzGui.h"

#include "render/PanelFit.h"
#include "render/PanelLook.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

void leavePicture(const char* name, QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(1, 1), size / 2), Qt::black);  // a keyed part
    painter.end();
    // Written whole under the process's own name, then renamed, for fuzzers running side by side.
    const std::string path = fuzzfile::sharedFolder() + "/" + name;
    const std::string mine = fuzzfile::folder() + "/" + name;
    if (!picture.save(QString::fromStdString(mine)) || std::rename(mine.c_str(), path.c_str()) != 0)
        std::abort();
}

const QImage& scene()
{
    static const QImage picture = [] {
        QImage s(320, 240, QImage::Format_RGB32);
        s.fill(QColor(30, 60, 90));
        return s;
    }();
    return picture;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzgui::start(argc, argv);
    leavePicture("panel.bmp", QSize(200, 60), QColor(200, 180, 140));
    leavePicture("button.bmp", QSize(40, 12), QColor(90, 90, 200));
    leavePicture("avatar.bmp", QSize(24, 24), QColor(20, 160, 20));
    leavePicture("sheet.bmp", QSize(256, 64), QColor(250, 250, 250));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* begin = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(begin, 0, size));
    const std::size_t configSize = nul ? std::size_t(nul - begin) : size;
    const std::string path = fuzzfile::put("PanelConfig.ini", data, configSize);
    const std::string_view rest = nul ? std::string_view(nul + 1, size - configSize - 1) : std::string_view();

    render::PanelTexts texts;
    const unsigned char pick = rest.empty() ? 0 : static_cast<unsigned char>(rest.front());
    texts.panel = (pick & 1) ? render::PanelTexts::Panel::Decision : render::PanelTexts::Panel::Dialog;
    texts.player = (pick & 2) != 0;
    texts.sample = (pick & 4) != 0;
    const QString body = QString::fromUtf8(rest.empty() ? rest : rest.substr(1));
    const QStringList parts = body.split(QLatin1Char('|'));
    texts.lines = parts.front().split(QLatin1Char('\n'));
    texts.choices = parts.mid(1);
    texts.name = texts.lines.value(0).left(20);

    const render::PanelLook look = render::loadPanelLookFile(QString::fromStdString(path));
    const render::ComposedPanel composed = look.usable()
        ? render::composePanel(look, texts, scene(), QColor(Qt::gray))
        : render::composePlainPanel(texts, scene(), QFont());
    // The composed picture is bounded whatever the PanelConfig's positions and sizes say.
    const int largest = std::max({render::kLargestComposedSide, scene().width(), scene().height()});
    fuzzcheck::check(composed.base.width() <= largest && composed.base.height() <= largest);
    if (look.usable()) {
        using State = render::ComposedPanel::ButtonState;
        for (int hovered = -1; hovered < std::min<int>(2, composed.buttons.size()); ++hovered)
            for (State state : {State::Up, State::Over, State::Down}) {
                const QImage picture = composed.picture(look, hovered, state);
                fuzzcheck::check(picture.size() == composed.base.size());
            }
    }
    (void)render::fitNotes(look);
    if (look.measurable()) {
        const render::PanelFit fit(look);
        (void)fit.spoken(texts.lines, texts.player);
        if (look.choicesMeasurable())
            for (int k = 0; k < std::min<int>(4, texts.choices.size()); ++k)
                (void)fit.choice(texts.choices.at(k), k, k + 1 < texts.choices.size());
        // The measure the file checks use, on the conversation's own bytes.
        std::vector<core::FitIssue> issues;
        const std::string utf8 = body.toStdString();
        fit.spokenText(utf8, texts.player, issues);
        fit.choiceText(utf8, 0, false, issues);
    }
    return 0;
}
