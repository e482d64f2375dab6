// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/POptions.h"

#include "core/Failure.h"
#include "core/FileTypeRegistration.h"
#include "editor/DocumentSpelling.h"
#include "editor/ProgramSettings.h"
#include "ui/Commands.h"
#include "ui/Prompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QPushButton>
#include <QScreen>

namespace convoria {

namespace {

// Builds a fixed-size modal dialog whose buttons act through a file type registrar and whose check
// box and language list write to the settings as soon as the user changes them. The constructor
// lays out the controls once, and each showing reloads their values, so the window shows what is
// stored at that moment. Registration results and core::Failure exceptions both end in a prompt
// owned by the dialog. The language list goes through the attached spelling object if there is
// one, and otherwise through the settings and the default dictionary folders.
QString applicationTitle()
{
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QApplication::applicationName() : name;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // 137 by 25, or wider where the font needs it, so the caption is never cut off.
    button->setGeometry(x, y, qMax(137, button->sizeHint().width()), 25);
    return button;
}

} // namespace

TForm8::TForm8(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Options"));
    // CustomizeWindowHint switches off the platform's default title bar hints, so every wanted
    // button has to be named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(443, 286);
    setModal(true);

    Button1 = makeButton(this, "Button1", QStringLiteral("Register *.dlg extension"), 8, 8);
    Button2 = makeButton(this, "Button2", QStringLiteral("Unregister extension"), 8, 40);
    connect(Button1, &QPushButton::clicked, this, ui::command(this, &TForm8::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::command(this, &TForm8::Button2Click));

    CheckBox1 = new QCheckBox(QStringLiteral("&Keep goto and delete numbers on their dialogs\n"
                                             "when dialogs are placed, deleted or moved"),
                              this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(8, 80, 427, qMax(40, CheckBox1->sizeHint().height()));
    CheckBox1->setChecked(settings::keepReferences());
    // clicked comes only from the user, unlike toggled, so the setChecked calls here and in
    // showEvent do not write the setting back.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm8::CheckBox1Click);

    auto* languageLabel = new QLabel(QStringLiteral("&Spelling language:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    languageLabel->setBuddy(ComboBox1);
    languageLabel->setGeometry(8, 132, qMax(140, languageLabel->sizeHint().width()), 25);
    // right() is the last pixel inside the label: with the minimum width it is 8 + 140 - 1 = 147,
    // which puts the box at x = 155. A wider label pushes the box along.
    ComboBox1->setGeometry(languageLabel->geometry().right() + 8, 132, 160, 25);
    // activated is sent for a user's choice only, so refilling the list in fillLanguages stores
    // nothing.
    connect(ComboBox1, &QComboBox::activated, this, &TForm8::ComboBox1Change);

    // The settings apply at once; Close (Enter, Esc) only closes.
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    const QSize closeSize(qMax(75, CloseButton->sizeHint().width()), 25);
    // Keeps 8 pixels to the right and bottom edges of the 443 by 286 window; at 75 by 25 the
    // button stands at (360, 253). The numbers must follow setFixedSize above.
    CloseButton->setGeometry(443 - 8 - closeSize.width(), 286 - 8 - closeSize.height(), closeSize.width(),
                             closeSize.height());
    CloseButton->setDefault(true);
    // Push buttons in a dialog are auto-default, so one with the focus would take Enter from
    // Close.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the header only forward-declares FileTypeRegistrar, and the unique_ptr
// needs the complete type to delete it.
TForm8::~TForm8() = default;

QString TForm8::programFilePath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }

core::FileTypeRegistrar& TForm8::registrar()
{
    if (registrar_)
        return *registrar_;
    // Created at the first use and then kept as long as the dialog; a registrar given to
    // setRegistrar is preferred, and the system's own is then not created at all.
    if (!systemRegistrar_)
        systemRegistrar_ = core::systemFileTypeRegistrar();
    return *systemRegistrar_;
}

// A refusal comes back as false and gets its own message, while a core::Failure is caught and
// shown with its own text.
void TForm8::Button1Click()
{
    try {
        const bool ok = registrar().installExt(".dlg", "Convoria File", "Convoria for 3D Game Studio",
                                               programFilePath().toStdString(), "%1", 0);
        ui::prompts().message(this,
                              ok ? QStringLiteral("File extension has sucessfully been registered!")
                                 : QStringLiteral("File extension could not be registered!"),
                              applicationTitle());
    } catch (const core::Failure& failure) {
        ui::prompts().error(this, QString::fromStdString(failure.what()));
    }
}

void TForm8::Button2Click()
{
    try {
        const bool ok = registrar().uninstallExt(".dlg");
        ui::prompts().message(this,
                              ok ? QStringLiteral("File extension has sucessfully been unregistered!")
                                 : QStringLiteral("File could not be unregistered!"),
                              applicationTitle());
    } catch (const core::Failure& failure) {
        ui::prompts().error(this, QString::fromStdString(failure.what()));
    }
}

void TForm8::CheckBox1Click() { settings::setKeepReferences(CheckBox1->isChecked()); }

void TForm8::fillLanguages()
{
    ComboBox1->clear();
    ComboBox1->addItem(QStringLiteral("None"), QString());
    const QStringList languages = spelling_ ? spelling_->languages()
                                            : DocumentSpelling::languagesIn(DocumentSpelling::defaultDictionaryFolders());
    for (const QString& language : languages)
        ComboBox1->addItem(language, language);
    const QString current = spelling_ ? spelling_->language() : settings::spellingLanguage();
    const int at = ComboBox1->findData(current);
    // A stored language that is not in the list gives -1 and shows "None"; the setting itself
    // stays as it was.
    ComboBox1->setCurrentIndex(at < 0 ? 0 : at);
}

void TForm8::ComboBox1Change()
{
    const QString language = ComboBox1->currentData().toString();
    // Stored before the spelling is asked to switch, so the choice is kept even if no dictionary
    // turns up for it.
    settings::setSpellingLanguage(language);
    if (spelling_ && !spelling_->setLanguage(language))
        ui::prompts().message(this, QStringLiteral("There is no dictionary for %1.").arg(language));
}

void TForm8::showEvent(QShowEvent* event)
{
    fillLanguages();
    CheckBox1->setChecked(settings::keepReferences());
    // Opens centred on the desktop.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        // move places the frame, not the client area, hence frameGeometry above; otherwise the
        // title bar would put the window off centre.
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

} // namespace convoria
