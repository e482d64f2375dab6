// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Options window: registers the ".dlg" file type with the desktop and removes it again,
// and holds the editor's own settings.
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace core {
class FileTypeRegistrar;
}

namespace convoria {

class DocumentSpelling;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);
    ~TForm8() override;

    // Where the registration goes; nullptr (the default) means the system's own
    // (core::systemFileTypeRegistrar). Not owned.
    void setRegistrar(core::FileTypeRegistrar* registrar) { registrar_ = registrar; }

    // The spelling whose language ComboBox1 chooses (not owned); without it the choice is
    // only stored.
    void setSpelling(DocumentSpelling* spelling) { spelling_ = spelling; }

    // The full path of the running program file, as the registered command starts it.
    static QString programFilePath();

    QPushButton* Button1 = nullptr;  // "Register *.dlg extension"
    QPushButton* Button2 = nullptr;  // "Unregister extension"
    QPushButton* CloseButton = nullptr;
    // "Keep goto and delete numbers on their dialogs", stored per user.
    QCheckBox* CheckBox1 = nullptr;
    // "Spelling language:": "None" or a language of the dictionaries found, stored per user.
    QComboBox* ComboBox1 = nullptr;

public slots:
    void Button1Click();
    void Button2Click();
    void CheckBox1Click();
    void ComboBox1Change();

protected:
    void showEvent(QShowEvent* event) override;

private:
    core::FileTypeRegistrar& registrar();

    void fillLanguages();

    core::FileTypeRegistrar* registrar_ = nullptr;
    DocumentSpelling* spelling_ = nullptr;
    std::unique_ptr<core::FileTypeRegistrar> systemRegistrar_;
};

} // namespace convoria
