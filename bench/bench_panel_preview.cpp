// SPDX-License-Identifier: GPL-3.0-or-later
// Vistrel's preview (offscreen): "Start dialog preview" with the repaint, for a panel placed
// as usual and for a panel placed far beyond the scene ("Place free" at 8,000 or 20,000 each
// way); and the mouse moving over the next button and back over the panel, which swaps the
// button's pictures. Each benchmark reports the process's peak memory (getrusage) as
// peak_MB: run one benchmark per process (--benchmark_filter) to read it for that case alone.
#include "panel/PMain.h"
#include "panel/PPreview.h"
#include "tests/render/Pictures.h"
#include "ui/ProgramFolder.h"
#include "ui/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

using testpictures::framed;
using testpictures::solid;
using testpictures::writeBmp;

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A designer with an 800 x 200 panel, 20 x 10 next pictures and a TrueType player font, in
// a program folder of its own; free placement at place, or on the bottom when place is 0.
struct Designer {
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    std::unique_ptr<vistrel::TForm1> form;

    explicit Designer(int place)
    {
        ui::setProgramFolder(dir.path());
        form = std::make_unique<vistrel::TForm1>();
        const auto picture = [this](const char* name, const QImage& image) {
            return writeBmp(dir.filePath(QLatin1String(name)), image);
        };
        form->Edit5->setText(picture("panel.bmp", solid(800, 200, qRgb(200, 200, 200))));
        form->Edit6->setText(picture("nextup.bmp", framed(20, 10, qRgb(250, 0, 0))));
        form->Edit7->setText(picture("nextover.bmp", framed(20, 10, qRgb(0, 250, 0))));
        form->Edit8->setText(picture("nextdown.bmp", framed(20, 10, qRgb(0, 0, 250))));
        form->Edit12->setText(QStringLiteral("DejaVu Sans#12"));
        form->SpinEdit13->setValue(40);
        form->SpinEdit14->setValue(40);
        form->SpinEdit4->setValue(700);
        form->SpinEdit3->setValue(150);
        if (place != 0) {
            form->RadioButton2->setChecked(true);
            form->SpinEdit2->setValue(place);
            form->SpinEdit1->setValue(place);
        }
    }
    ~Designer()
    {
        form.reset();
        ui::setProgramFolder(QString());
    }
};

void BM_DialogPreview(benchmark::State& state)
{
    Designer d(int(state.range(0)));
    for (auto _ : state) {
        d.form->Button20Click();
        QApplication::processEvents();
    }
    if (!d.prompts.records.isEmpty())
        state.SkipWithError(d.prompts.records.first().text.toUtf8().constData());
    state.counters["window_w"] = d.form->Form2->width();
    state.counters["window_h"] = d.form->Form2->height();
    state.counters["peak_MB"] = peakMegabytes();
}

// One move over the next button and one over the panel: "Next over:" then "Next up:".
void BM_HoverNextButton(benchmark::State& state)
{
    Designer d(0);
    d.form->Button20Click();
    QApplication::processEvents();
    for (auto _ : state) {
        d.form->NextImageMouseMove(nullptr);
        d.form->BgImageMouseMove(nullptr);
        QApplication::processEvents();
    }
    state.counters["peak_MB"] = peakMegabytes();
}

BENCHMARK(BM_DialogPreview)->Arg(0)->Arg(8000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HoverNextButton)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
