// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of a window: whatever ends one early stops at its edge and shows in the error box.
#include "ui/Commands.h"

#include "core/Failure.h"
#include "ui/ScriptedPrompts.h"

#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Counts the commands that ran to their end. handler() raises done only after body has returned,
// so an exception leaves the count as it was. body has to be set before the first call, as calling
// an empty std::function throws.
class Window : public QWidget {
public:
    std::function<void(int)> body;
    int done = 0;
    void handler(int value)
    {
        body(value);
        ++done;
    }
};

} // namespace

// Runs each kind of failure through both ways of connecting a command, runCommand() and command(),
// and compares what reaches the error box.
class CommandsTest : public QObject {
    Q_OBJECT
private slots:
    void failuresEndAtTheCommand_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");  // empty: the command ran to its end
        QTest::newRow("no failure") << 0 << QString();
        // The box ends the message with a full stop that the exception's own text lacks.
        QTest::newRow("platform failure") << 1 << QStringLiteral("Cannot open file \"x\". Is a directory.");
        QTest::newRow("out of memory") << 2 << QStringLiteral("Out of memory.");
        QTest::newRow("other exception") << 3 << QStringLiteral("vector::_M_range_check.");
        QTest::newRow("not an exception") << 4 << QStringLiteral("The command failed.");
    }
    void failuresEndAtTheCommand()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        // Takes the place of the error box and records its texts, so it has to exist before the
        // first click.
        ui::ScriptedPrompts prompts;
        Window window;
        window.body = [](int k) {
            switch (k) {
            case 1: throw core::Failure("Cannot open file \"x\". Is a directory");
            case 2: throw std::bad_alloc();
            case 3: throw std::out_of_range("vector::_M_range_check");
            case 4: throw 7;
            default: break;
            }
        };
        QPushButton button(&window);
        // runCommand() has to catch everything, because Qt does not support exceptions that leave
        // a slot.
        QObject::connect(&button, &QPushButton::clicked, &window,
                         [&window, kind] { ui::runCommand(&window, [&] { window.handler(kind); }); });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(window.done, shown.isEmpty() ? 1 : 0);
        QCOMPARE(prompts.texts(ui::PromptRecord::Error), shown.isEmpty() ? QStringList() : QStringList{shown});

        // ui::command gives the same as a slot, with the signal's arguments passed on.
        prompts.clear();
        window.done = 0;
        QSpinBox spin;
        int seen = -1;
        window.body = [&seen, kind](int value) {
            seen = value;
            if (kind != 0)
                throw std::runtime_error("spin failure");
        };
        QObject::connect(&spin, &QSpinBox::valueChanged, &window, ui::command(&window, &Window::handler));
        // A new spin box stands at 0, so setting 5 is a change and sends valueChanged; setting 0
        // would send nothing.
        spin.setValue(5);
        QCOMPARE(seen, 5);
        QCOMPARE(prompts.texts(ui::PromptRecord::Error),
                 kind == 0 ? QStringList() : QStringList{QStringLiteral("spin failure.")});
    }
};

QTEST_MAIN(CommandsTest)
#include "CommandsTest.moc"
