// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel designer window of Vistrel: every value of a PanelConfig, the pickers, saving and
// loading, and the previews that it builds on the preview window.
#include "core/PanelConfig.h"
#include "panel/PictureCache.h"
#include "render/PanelDrawing.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vistrel {

class PictureBox;
class TForm2;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up with the program's command-line arguments (without the program name): the
    // first names a configuration to load; without one the last used (recent.dat) is loaded.
    void startUp(const QStringList& arguments);

    // The PanelConfig file and its record of the last one used.
    void save_config(const QString& path);
    void load_config(const QString& path);
    void saverecent(const QString& path);
    void loadrecent();

    // The values of the controls as a PanelConfig, and the other way round, each field
    // through its row of core::panelFields().
    core::PanelConfig currentConfig() const;
    void setConfig(const core::PanelConfig& config);
    // The control that shows a field of the table (for a Placement, the "true" radio button).
    QWidget* controlOf(const core::PanelField& field) const;

    // Preview building (the preview window is Form2).
    void clearall();
    void redraw_bgimage();
    void redraw_next();
    void redraw_choice();
    void redraw_text();
    void redraw_charname();
    void redraw_avatar();

    // Button handlers.
    void Button16Click();  // Save cfg
    void Button17Click();  // Load cfg
    void Button18Click();  // Exit
    void Button19Click();  // Load background image
    void Button20Click();  // Start dialog preview
    void Button21Click();  // Start decision preview
    void Button11Click();  // tt: Player font
    void Button12Click();  // tt: Entity font
    void Button13Click();  // tt: Char font

    // Mouse handlers of the preview's images.
    void NextImageMouseMove(QMouseEvent* event);
    void NextImageMouseDown(QMouseEvent* event);
    void ChoiceImageMouseMove(PictureBox* image, QMouseEvent* event);
    void ChoiceImageMouseDown(PictureBox* image, QMouseEvent* event);
    void BgImageMouseMove(QMouseEvent* event);
    // Shows the "up" pictures on every button (BgImageMouseMove, Image1MouseMove).
    void resetButtons();

    TForm2* Form2 = nullptr;

    // Font objects built from the TrueType descriptors; absent until first built.
    std::optional<QFont> PlayerTextFont;
    std::optional<QFont> EntityTextFont;
    std::optional<QFont> CharNameFont;
    // The text colours chosen in the "tt" font dialogs, black until chosen. A descriptor
    // holds no colour, so they last for the run, loads included.
    QColor PlayerTextColor = Qt::black;
    QColor EntityTextColor = Qt::black;
    QColor CharNameColor = Qt::black;

    // The pictures the previews have read, kept until their files change.
    const PictureCache& pictures() const { return pictures_; }

    // Whether the fields differ from the PanelConfig last loaded or saved (the fresh values
    // before either).
    bool configChanged() const;
    // Asks "Save changes to the panel configuration?" when the fields changed: Yes saves as
    // "Save cfg" does. False when the author cancelled (or the save did not happen).
    bool maySaveChanges();

    // The images on the preview window; empty until first created.
    QPointer<PictureBox> BgImage;
    QPointer<PictureBox> NextImage;
    QPointer<PictureBox> ChoiceImage1;
    QPointer<PictureBox> ChoiceImage2;
    QPointer<PictureBox> ChoiceImage3;

    // Controls, by their names.
    QLabel* Image2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox5 = nullptr;
    QLineEdit *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr,
              *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr,
              *Edit13 = nullptr, *Edit14 = nullptr;
    QSpinBox *SpinEdit1 = nullptr, *SpinEdit2 = nullptr, *SpinEdit3 = nullptr, *SpinEdit4 = nullptr,
             *SpinEdit5 = nullptr, *SpinEdit6 = nullptr, *SpinEdit7 = nullptr, *SpinEdit8 = nullptr,
             *SpinEdit9 = nullptr, *SpinEdit10 = nullptr, *SpinEdit11 = nullptr, *SpinEdit12 = nullptr,
             *SpinEdit13 = nullptr, *SpinEdit14 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
                *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr,
                *Button9 = nullptr, *Button10 = nullptr, *Button11 = nullptr, *Button12 = nullptr,
                *Button13 = nullptr, *Button14 = nullptr, *Button15 = nullptr, *Button16 = nullptr,
                *Button17 = nullptr, *Button18 = nullptr, *Button19 = nullptr, *Button20 = nullptr,
                *Button21 = nullptr;

    // A spin field's value; text that is no integer counts as 0.
    static int spinValue(const QSpinBox* spin);
    // The file name "Save cfg" writes for the name chosen in the dialog.
    static QString withIniExtension(const QString& chosen);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A row of the field table with the window's control for it.
    struct BoundField {
        const core::PanelField* field;
        QWidget* control;
        QWidget* other;  // Placement: the radio button that stands for false
    };
    void bindFields();
    static void readField(const BoundField& bound, core::PanelConfig& config);
    static void showField(const BoundField& bound, const core::PanelConfig& config);

    void FormCreate();
    void growToFitTexts();
    void buildMainPage(QWidget* page);
    void buildAppearancePage(QWidget* page);
    void buildTextsPage(QWidget* page);
    void addPictureRow(QWidget* page, const QString& text, int top, QLineEdit*& edit, const char* editName,
                       QPushButton*& button, const char* buttonName);
    void pickPicture(QLineEdit* field);
    void pickFont(QLineEdit* field, std::optional<QFont>& fontObject, QColor& colour);
    // "Save cfg"; false when cancelled, refused or failed.
    bool saveCfg();
    void rebuildFonts();
    // A font field with its font object and text colour.
    struct FontBinding {
        std::string core::PanelConfig::*field;
        std::optional<QFont> TForm1::*font;
        QColor TForm1::*colour;
    };
    static const FontBinding& fontBinding(std::string core::PanelConfig::*field);
    // Where the panel's parts go, from the fields.
    render::PanelLayout layout() const;
    // The font a font field names for the previews: its glyph sheet (read now; throws
    // core::Failure naming the file) or its TrueType font in colour.
    render::PanelFont panelFont(std::string core::PanelConfig::*field);
    // Loads a picture a field names, through the picture cache; throws core::Failure with a
    // message naming the file.
    QImage readPicture(const std::string& path, const QByteArray& format = {});
    // Shows the picture a field names on a button image, if the file exists.
    void showState(PictureBox* image, std::string core::PanelConfig::*field);
    PictureBox* newImage();
    bool runPreviewStep(const std::function<void()>& steps);

    std::vector<BoundField> fields_;
    PictureCache pictures_;
    QString openDir_;
    QString cfgDir_;
    core::PanelConfig lastLoadedOrSaved_;
    // State pictures that could not be read, with the file time of the report, so a mouse
    // that keeps moving does not raise the same error box again and again.
    QHash<QString, QDateTime> reportedBadPictures_;
};

} // namespace vistrel
