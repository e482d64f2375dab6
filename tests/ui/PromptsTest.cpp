// SPDX-License-Identifier: GPL-3.0-or-later
// The real question boxes and the font dialog with a colour, driven as an author would:
// which button Enter and Escape press, and what the dialogs answer.
#include "ui/FontColourDialog.h"
#include "ui/Prompts.h"
#include "ui/ScriptedPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QFontDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The keys go where the author's keys go: to the widget with the focus.
void press(QWidget* window, Qt::Key key)
{
    // The focus widget is used only when it lies inside the window; with no focus, or with the
    // focus elsewhere, the key goes to the window itself.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key);
}

// Runs action on the modal window once it is open (the prompt blocks until it closes); a
// window the action left open is closed, so a failing check cannot hang the test.
void whenOpen(const std::function<void(QWidget*)>& action)
{
    // The timer fires once an event loop runs, which is the loop of the prompt the caller opens
    // next. So whenOpen() has to be called before the prompt. The action is copied because
    // whenOpen() has returned by then.
    QTimer::singleShot(0, [action] {
        QWidget* modal = nullptr;
        QTRY_VERIFY((modal = QApplication::activeModalWidget()) != nullptr);
        action(modal);
        // Queued after the action so that a key or click can close the window first. The QPointer
        // becomes null if the window has been deleted by then.
        QTimer::singleShot(0, [open = QPointer<QWidget>(modal)] {
            // Another modal window that opened in the meantime is left alone.
            if (open && QApplication::activeModalWidget() == open)
                open->close();
        });
    });
}

// Sorted because the order of the buttons in a message box depends on the platform.
QStringList buttonTexts(QMessageBox* box)
{
    QStringList out;
    for (QAbstractButton* b : box->buttons())
        out << b->text();
    out.sort();
    return out;
}

} // namespace

// The first tests open real dialogs through ui::prompts(); the last one puts a ScriptedPrompts in
// place before anything is shown.
class PromptsTest : public QObject {
    Q_OBJECT
private slots:
    void confirmDefaultButton_data()
    {
        // Answers and keys travel as int, which QtTest can store in a column without registering a
        // type.
        QTest::addColumn<int>("defaultAnswer");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("result");
        QTest::newRow("default Yes, Enter") << int(ui::Answer::Yes) << int(Qt::Key_Return) << true;
        QTest::newRow("default No, Enter") << int(ui::Answer::No) << int(Qt::Key_Return) << false;
        // Escape answers no even where Enter would answer yes.
        QTest::newRow("default Yes, Escape") << int(ui::Answer::Yes) << int(Qt::Key_Escape) << false;
    }
    void confirmDefaultButton()
    {
        QFETCH(int, defaultAnswer);
        QFETCH(int, key);
        QFETCH(bool, result);
        QString defaultText;
        QStringList buttons;
        QString caption;
        // The lambda fills the locals above while confirm() below blocks; they are compared once
        // the box is gone. A failing QVERIFY in here leaves only the lambda, not the test.
        whenOpen([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            caption = box->windowTitle();
            buttons = buttonTexts(box);
            // A box without a default button gives an empty text, which fails the comparison below
            // instead of dereferencing null.
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            press(box, Qt::Key(key));
        });
        // Does not return until the key press, or the fallback in whenOpen(), has closed the box.
        const bool answer = ui::prompts().confirm(nullptr, QStringLiteral("Go on?"), ui::Answer(defaultAnswer));
        QCOMPARE(answer, result);
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(buttons, (QStringList{QStringLiteral("&No"), QStringLiteral("&Yes")}));
        QCOMPARE(defaultText, defaultAnswer == int(ui::Answer::No) ? QStringLiteral("&No") : QStringLiteral("&Yes"));
    }

    void confirmOrCancel_data()
    {
        QTest::addColumn<QString>("key");  // a key or a button text
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << "Enter" << int(ui::Answer::Yes);
        // Escape means Cancel here, while in confirm() it means no: with three answers, backing
        // out must stay distinct from a refusal.
        QTest::newRow("Escape") << "Escape" << int(ui::Answer::Cancel);
        QTest::newRow("No") << "&No" << int(ui::Answer::No);
        QTest::newRow("Cancel") << "&Cancel" << int(ui::Answer::Cancel);
    }
    void confirmOrCancel()
    {
        QFETCH(QString, key);
        QFETCH(int, result);
        QStringList buttons;
        QString caption, text;
        // Starts with a value the box must not have, so the check below fails if the lambda never
        // ran.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenOpen([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = buttonTexts(box);
            // Two rows use the keyboard, the others click the button whose text matches, ampersand
            // included. If no button matches, the box stays open and whenOpen() closes it.
            if (key == QLatin1String("Enter"))
                press(box, Qt::Key_Return);
            else if (key == QLatin1String("Escape"))
                press(box, Qt::Key_Escape);
            else
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == key)
                        b->click();
        });
        const ui::Answer answer = ui::prompts().confirmOrCancel(nullptr, QStringLiteral("Save changes?"));
        QCOMPARE(int(answer), result);
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QCOMPARE(text, QStringLiteral("Save changes?"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(buttons, (QStringList{QStringLiteral("&Cancel"), QStringLiteral("&No"), QStringLiteral("&Yes")}));
    }

    void fontDialogOpensOnTheExactFace()
    {
        // OK without touching anything gives back the face, size, bold and italic it opened
        // with; underline and strike-out, which the panel does not draw, are not offered.
        const struct {
            const char* family;
            int points;
            bool bold;
            bool italic;
        } rows[] = {
            {"DejaVu Sans", 12, false, false}, {"DejaVu Sans", 12, true, false}, {"DejaVu Sans", 9, false, true},
            {"DejaVu Sans", 14, true, true},   {"DejaVu Serif", 11, false, false}, {"DejaVu Serif", 16, false, true},
            {"DejaVu Sans Mono", 10, false, false},
        };
        // The rows mix regular, bold and slanted faces, because the family name and flags alone
        // have to lead the dialog to the right entry in its style list.
        for (const auto& row : rows) {
            QFont initial(QString::fromLatin1(row.family), row.points);
            initial.setBold(row.bold);
            initial.setItalic(row.italic);
            const QString what = QStringLiteral("%1 %2%3%4").arg(QLatin1String(row.family)).arg(row.points)
                                     .arg(row.bold ? QStringLiteral(" bold") : QString(), row.italic ? QStringLiteral(" italic") : QString());
            // QSKIP ends the whole test, so the rows after a missing family are not tried either.
            if (!QFontDatabase::families().contains(initial.family()))
                QSKIP(qPrintable(what + QStringLiteral(" is not installed")));
            ui::FontColourDialog dialog(initial, QColor(Qt::black));
            // Needed for the check on the boxes below: in a window that is not shown, isVisible()
            // is false for every child, hidden or not.
            dialog.show();
            const QFont chosen = dialog.selectedFont();
            QVERIFY2(chosen.family() == initial.family(), qPrintable(what + QStringLiteral(": ") + chosen.family()));
            QVERIFY2(chosen.pointSize() == row.points, qPrintable(what));
            // The style name goes into the message because it tells which face the dialog picked.
            QVERIFY2(chosen.bold() == row.bold, qPrintable(what + QStringLiteral(": ") + chosen.styleName()));
            QVERIFY2(chosen.italic() == row.italic, qPrintable(what + QStringLiteral(": ") + chosen.styleName()));
            QVERIFY2(!chosen.underline() && !chosen.strikeOut(), qPrintable(what));
            for (QCheckBox* effect : dialog.fontChooser()->findChildren<QCheckBox*>())
                QVERIFY2(!effect->isVisible(), qPrintable(what + QStringLiteral(": ") + effect->text()));
        }
    }

    void fontDialogWithColour()
    {
        QFont initial(QStringLiteral("DejaVu Sans"), 11);
        QColor colour(0, 0, 128);  // one of the named colours: selected at the start
        QString shownAtStart;
        whenOpen([&](QWidget* modal) {
            auto* dialog = qobject_cast<ui::FontColourDialog*>(modal);
            QVERIFY(dialog);
            // Read before anything is changed, to see which entry the dialog chose for the colour
            // passed in.
            shownAtStart = dialog->colourList()->currentText();
            dialog->fontChooser()->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 15));
            // Setting the index from code does not emit activated(), so this works like a finished
            // choice and opens no colour dialog.
            dialog->colourList()->setCurrentIndex(dialog->colourList()->findText(QStringLiteral("Red")));
            press(dialog, Qt::Key_Return);
        });
        // The colour goes in and comes out through the pointer: Navy when the dialog opens, red
        // after Enter.
        const std::optional<QFont> font = ui::prompts().chooseFont(nullptr, initial, false, &colour);
        QCOMPARE(shownAtStart, QStringLiteral("Navy"));
        // Has to pass before the optional is dereferenced below.
        QVERIFY(font);
        QCOMPARE(font->family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(font->pointSize(), 15);
        QCOMPARE(colour, QColor(255, 0, 0));

        // A colour outside the named ones joins the list; Cancel keeps the colour.
        QColor custom(12, 34, 56);
        whenOpen([&](QWidget* modal) {
            auto* dialog = qobject_cast<ui::FontColourDialog*>(modal);
            QVERIFY(dialog);
            shownAtStart = dialog->colourList()->currentText();
            QCOMPARE(dialog->selectedColour(), custom);
            // Moves to Black, the first entry, before Escape. If Cancel wrote the choice back,
            // custom would change and the last comparison would fail.
            dialog->colourList()->setCurrentIndex(0);
            press(dialog, Qt::Key_Escape);
        });
        QVERIFY(!ui::prompts().chooseFont(nullptr, initial, false, &custom));
        // The entry is named by its hex value: 12, 34 and 56 are 0c, 22 and 38.
        QCOMPARE(shownAtStart, QStringLiteral("#0c2238"));
        QCOMPARE(custom, QColor(12, 34, 56));

        // Without a colour the plain font dialog opens.
        bool plain = false;
        whenOpen([&](QWidget* modal) {
            // FontColourDialog is a QDialog that contains a QFontDialog, so the cast fails for it;
            // the search for the colour list also rules out a font dialog with the list added.
            plain = qobject_cast<QFontDialog*>(modal) && !modal->findChild<QComboBox*>(QStringLiteral("colourList"));
            press(modal, Qt::Key_Escape);
        });
        QVERIFY(!ui::prompts().chooseFont(nullptr, initial, false));
        QVERIFY(plain);
    }

    // A save cut off while it rewrote a file in place left the old bytes in the cache folder:
    // the next start says where they are, once.
    void cutOffSavesAreToldOnceAtTheNextStart()
    {
        // The user's cache folder: $XDG_CACHE_HOME/convoria, %LOCALAPPDATA%\Convoria on Windows.
#ifdef Q_OS_WIN
        const char* variable = "LOCALAPPDATA";
        const QString folder = QStringLiteral("Convoria");
        const QString target = QStringLiteral("C:\\games\\talk.dlg");
#else
        const char* variable = "XDG_CACHE_HOME";
        const QString folder = QStringLiteral("convoria");
        const QString target = QStringLiteral("/games/talk.dlg");
#endif
        QTemporaryDir cache;
        const QByteArray saved = qgetenv(variable);
        // qgetenv() gives an empty array both for an unset variable and for an empty one, so this
        // is asked separately to restore the right state.
        const bool had = qEnvironmentVariableIsSet(variable);
        // The environment belongs to the whole process, so the variable must point at the
        // temporary folder before the prompts code looks for kept files.
        qputenv(variable, QDir::toNativeSeparators(cache.path()).toUtf8());
        // Runs on each way out, including a failed check that returns early. Declared after cache,
        // so the variable is restored before the folder is deleted.
        auto restore = qScopeGuard([&] {
            if (had)
                qputenv(variable, saved);
            else
                qunsetenv(variable);
        });
        const QString kept = cache.path() + QLatin1Char('/') + folder + QStringLiteral("/kept");
        QVERIFY(QDir().mkpath(kept));
        const QString copy = kept + QStringLiteral("/2147483646-0-talk.dlg");
        QFile bytes(copy);
        QVERIFY(bytes.open(QIODevice::WriteOnly));
        bytes.write("TPF0 old");
        bytes.close();
        // The record lies next to the copy, under the same name with ".target" added, and holds
        // the path of the file that was being saved.
        QFile record(copy + QStringLiteral(".target"));
        QVERIFY(record.open(QIODevice::WriteOnly));
        record.write(target.toUtf8());
        // Closing writes the buffered bytes to disk, where the code under test reads them.
        record.close();

        // Has to exist before the calls below, so that their messages are collected here and no
        // real box blocks the test.
        ui::ScriptedPrompts prompts;
        ui::tellOfCutOffSaves(nullptr);
        ui::tellOfCutOffSaves(nullptr);
        // Two calls, yet a list with exactly one text: the second call must stay silent.
        QCOMPARE(prompts.texts(ui::PromptRecord::Message),
                 QStringList{QStringLiteral("A save of \"%1\" was cut off before it was complete. The "
                                            "file as it was before that save is kept in \"%2\".")
                                 .arg(target, QDir::toNativeSeparators(copy))});
        // Telling about the copy must not remove it, since the message sends the user to that
        // path.
        QVERIFY(QFile::exists(copy));
    }
};

// Creates the application object that the dialogs and the event loop need.
QTEST_MAIN(PromptsTest)
#include "PromptsTest.moc"
