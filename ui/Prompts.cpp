// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Prompts.h"

#include "core/SafeFile.h"

#include "ui/FontColourDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace ui {
namespace {

QString appTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QApplication::applicationName() : name;
}

// Message texts keep the line breaks of the original boxes ("\n\r", "\r\n"); a label
// shows every one of them as one line break.
QString displayText(QString text)
{
    // The pairs must go before the lone "\r", or "\n\r" would turn into two breaks. Even
    // "\n\r\n\r" comes out right: the first step joins the middle pair, giving "\n\n\r", and the
    // second makes that "\n\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// colour goes in as the starting choice and is overwritten only when the dialog is accepted; after
// a cancel the caller's value is unchanged.
std::optional<QFont> chooseFontAndColour(QWidget* parent, const QFont& initial, QColor& colour)
{
    FontColourDialog dialog(initial, colour, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    colour = dialog.selectedColour();
    return dialog.selectedFont();
}

// Holds no state of its own, so one shared instance serves every caller. Each call runs a modal
// dialog and returns once the user has answered, except the last two, which hand over to the
// system.
class DialogPrompts final : public Prompts {
public:
    void message(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? appTitle() : caption,
                        displayText(text), QMessageBox::Ok, parent);
        // Without this Qt guesses the format, and a text or file name containing something like
        // "<b>" could be shown as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    bool confirm(QWidget* parent, const QString& text, Answer defaultAnswer) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), displayText(text),
                        QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        box.setDefaultButton(defaultAnswer == Answer::No ? no : yes);
        // Escape and closing the window count as No, even when Yes is the default button.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }

    Answer confirmOrCancel(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), displayText(text),
                        QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        // Dismissing the box must differ from answering No here, so Escape leads to Cancel.
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == yes)
            return Answer::Yes;
        if (box.clickedButton() == no)
            return Answer::No;
        return Answer::Cancel;
    }

    int choose(QWidget* parent, const QString& text, const QStringList& buttons) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), displayText(text), QMessageBox::NoButton,
                        parent);
        box.setTextFormat(Qt::PlainText);
        QList<QPushButton*> pushed;
        for (const QString& caption : buttons)
            pushed.append(box.addButton(caption, QMessageBox::AcceptRole));
        if (!pushed.isEmpty())
            box.setDefaultButton(pushed.first());
        box.exec();
        // The result is the position in buttons, not on the screen, where the platform may order
        // them differently. Comparing pointers keeps equal captions apart. With an empty list Qt
        // supplies its own OK button, which is not in pushed, so the result is -1.
        return static_cast<int>(pushed.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
    }

    void error(QWidget* parent, const QString& text) override
    {
        QMessageBox box(QMessageBox::Critical, appTitle(), displayText(errorBoxText(text)),
                        QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }

    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override
    {
        // The kit's save dialogs never ask before replacing a file; the commands decide.
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }

    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial, bool scalableOnly,
                                    QColor* colour) override
    {
        // A colour pointer selects the dialog with the colour list; scalableOnly applies to the
        // plain dialog below.
        if (colour)
            return chooseFontAndColour(parent, initial, *colour);
        bool ok = false;
        QFontDialog::FontDialogOptions options;
        if (scalableOnly)
            options |= QFontDialog::ScalableFonts;
        const QFont font = QFontDialog::getFont(&ok, FontColourDialog::withFaceStyle(initial), parent, QString(), options);
        // On cancel getFont hands back the font it was given, so only ok tells a cancel from an
        // unchanged choice.
        if (!ok)
            return std::nullopt;
        return font;
    }

    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override
    {
        const QColor c = QColorDialog::getColor(initial, parent);
        // An invalid colour is how Qt reports a cancelled dialog.
        if (!c.isValid())
            return std::nullopt;
        return c;
    }

    std::optional<QString> inputText(QWidget* parent, const QString& caption, const QString& prompt,
                                     const QString& text) override
    {
        bool ok = false;
        const QString result = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, text, &ok);
        // An accepted empty text is a valid answer and is returned as such; only ok separates it
        // from a cancel.
        if (!ok)
            return std::nullopt;
        return result;
    }

    bool openWithSystem(const QString& path) override
    {
        // fromLocalFile escapes characters such as "#" that would otherwise be read as part of the
        // URL's syntax.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        // The new program runs on after this one ends; true means only that it was started.
        return QProcess::startDetached(program, arguments);
    }
};

DialogPrompts& dialogPrompts()
{
    static DialogPrompts instance;
    return instance;
}

// Null selects the built-in dialogs. The object is not owned: whoever sets it must keep it alive
// until another one, or null, is set.
Prompts* g_current = nullptr;

} // namespace

Prompts& prompts()
{
    return g_current ? *g_current : dialogPrompts();
}

void setPrompts(Prompts* p)
{
    g_current = p;
}

void tellOfCutOffSaves(QWidget* parent)
{
    for (const core::KeptCopy& kept : core::keptCopiesOfInterruptedSaves()) {
        prompts().message(parent, QString::fromStdString(core::keptCopyMessage(kept)) + QLatin1Char('.'));
        // Marked only after its message has been closed, so a copy whose message was never
        // finished is not recorded as reported.
        core::markKeptCopyReported(kept);
    }
}

QString errorBoxText(const QString& message)
{
    // The comparison is by character code: letters and digits lie above "." and get a full stop,
    // while a text ending in ".", "!", ")" or a double quote stays as it is. "File missing"
    // becomes "File missing.", but "Done!" is unchanged. The empty check must come first, since
    // back() needs at least one character.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

} // namespace ui
