// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the main window that fail: a configuration that is no file, and failures that
// are no core::Failure. The author sees the error box and keeps the document.
#include "EditorFixture.h"
#include "tests/core/FifoWatch.h"

#include <new>
#include <stdexcept>

using editortest::Windows;

namespace {

// The answers of the scripted prompts, except that one kind of dialog fails on the spot.
class FailingPrompts : public ui::ScriptedPrompts {
public:
    enum class Where { InputBox, OpenDialog } where = Where::InputBox;
    // Must be set before the chosen dialog opens: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> fail;

    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& text) override
    {
        // fail is meant to throw, so the scripted answer below is not used.
        if (where == Where::InputBox)
            fail();
        return ScriptedPrompts::inputText(parent, caption, prompt, text);
    }
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        if (where == Where::OpenDialog)
            fail();
        return ScriptedPrompts::openFileName(parent, caption, dir, filter);
    }
};

} // namespace

// Both tests build an edited document, take a dump of its tree, run a failing command through the
// real button or action, then require one error box, the same tree and a changed flag that is
// still set.
class CommandFailureTest : public QObject {
    Q_OBJECT
private slots:
    void generateRefusesAConfigurationThatIsNoFile_data()
    {
        QTest::addColumn<QString>("config");
        // The empty text stands for the FIFO, whose path is known only once the test body has made
        // it.
        QTest::newRow("FIFO") << QString();
        QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
    }
    void generateRefusesAConfigurationThatIsNoFile()
    {
        QFETCH(QString, config);
        QTemporaryDir dir;
        fifowatch::FifoWatch fifo(dir.filePath(QStringLiteral("panel.ini")).toStdString());
#ifdef Q_OS_WIN
        QSKIP(fifowatch::noFifoReason);
#endif
        QVERIFY(fifo.made());
        if (config.isEmpty())
            config = QString::fromStdString(fifo.path());
        Windows w;
        w.spoken(2);
        w.prompts.fileAnswers.push_back(config);
        w.form->Edit4Click();
        // Taken after the configuration is chosen, because that choice edits the tree itself.
        const std::string before = editortest::dump(w.tree());
        QVERIFY(w.form->document().changed());

        QTest::mouseClick(w.form->SpeedButton6, Qt::LeftButton);
        QCOMPARE(w.prompts.texts(ui::PromptRecord::Error),
                 QStringList{QStringLiteral("Cannot open file \"%1\". Not a regular file.").arg(config)});
        // The refusal must come before the project name is asked for.
        QVERIFY(w.prompts.texts(ui::PromptRecord::Input).isEmpty());
        QCOMPARE(editortest::dump(w.tree()), before);
        QVERIFY(w.form->document().changed());
        // Opening a FIFO for reading can block until a writer appears, so the command has to
        // refuse it without opening it.
        QVERIFY(!fifo.openedForReading());
    }

    void aFailureOfAnyKindKeepsTheDocument_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        const int input = int(FailingPrompts::Where::InputBox), open = int(FailingPrompts::Where::OpenDialog);
        QTest::newRow("Generate Project out of memory") << input << 0 << QStringLiteral("Out of memory.");
        // The what() text gains a full stop in the error box.
        QTest::newRow("Generate Project, other failure") << input << 1 << QStringLiteral("the input box broke down.");
        QTest::newRow("Open, out of memory") << open << 0 << QStringLiteral("Out of memory.");
        QTest::newRow("Open, something thrown that is no exception") << open << 2
                                                                     << QStringLiteral("The command failed.");
    }
    void aFailureOfAnyKindKeepsTheDocument()
    {
        QFETCH(int, where);
        QFETCH(int, kind);
        QFETCH(QString, shown);
        Windows w;
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("panel.ini"));
        // The temporary QFile closes at the end of the statement and leaves an empty regular file,
        // so Generate gets as far as the input box.
        QFile(config).open(QIODevice::WriteOnly);
        w.spoken(3);
        w.prompts.fileAnswers.push_back(config);
        w.form->Edit4Click();
        const std::string before = editortest::dump(w.tree());
        const QString caption = w.form->windowTitle();

        // Made after Windows, whose own prompts answered the configuration dialog; from here on
        // the errors are read from this object.
        FailingPrompts failing;
        failing.where = FailingPrompts::Where(where);
        failing.fail = [kind] {
            if (kind == 0)
                throw std::bad_alloc();
            if (kind == 1)
                throw std::runtime_error("the input box broke down");
            // An int is no std::exception, so only a catch-all handler can turn it into an error
            // box.
            throw 42;
        };
        if (failing.where == FailingPrompts::Where::InputBox)
            QTest::mouseClick(w.form->SpeedButton6, Qt::LeftButton);
        else
            w.form->Open1->trigger();
        QCOMPARE(failing.texts(ui::PromptRecord::Error), QStringList{shown});
        QCOMPARE(editortest::dump(w.tree()), before);
        QVERIFY(w.form->document().changed());
        QCOMPARE(w.form->windowTitle(), caption);
        QVERIFY(w.form->isEnabled());
    }
};

QTEST_MAIN(CommandFailureTest)
#include "CommandFailureTest.moc"
