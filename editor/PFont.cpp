// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PFont.h"

#include "ui/Widgets.h"

#include "core/Failure.h"
#include "ui/Commands.h"
#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <new>

namespace convoria {
namespace {

// Runs a dialog that turns a font, colours, shadow, outline and spacing into a glyph bitmap and a
// matching definition line. The controls hold the state: settings() collects them for a rendering,
// together with MyFont, which the font dialog replaces. Edits to the look or the sample text end
// in Edit2Change, which draws the small preview, while the Preview and Save buttons go through
// repaint() for the full sheet; both paths write a bitmap file and overwrite Edit4. Rendering can
// throw, so handlers run it inside guarded(). The controls must exist before the labels are filled
// and the first preview is drawn.
QLabel* boldLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// A label naming a field: the field's accessible name comes from it.
QSpinBox* spinField(const QString& name, int low, int high, int value, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setValue(value);
    spin->setMinimumWidth(49);
    return spin;
}

// A spin field's value; text that is no number counts as the lowest value of its range.
int spinValue(const QSpinBox* spin)
{
    bool ok = false;
    // Reads the text as it stands in the field, not value(), so a half-typed entry counts at once.
    // In a field ranging from 1 to 50, an emptied text fails to convert and gives 1, and a typed 0
    // is raised to 1 by the clamp below.
    const int value = spin->cleanText().trimmed().toInt(&ok);
    if (!ok)
        return spin->minimum();
    return qBound(spin->minimum(), value, spin->maximum());
}

// Whether the name part of a path carries an extension (a dot anywhere in it).
bool hasExtension(const QString& path)
{
    // Both separators are tried, and the later one wins. With neither present the result is -1, so
    // the search for a dot starts at 0. In "C:/fonts.old/title" the dot lies before the last slash
    // and does not count.
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.indexOf(QLatin1Char('.'), slash + 1) >= 0;
}

} // namespace

ColourPanel::ColourPanel(const QColor& colour, QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(25, 25);
    setColour(colour);
}

// Keeps the colour and shows it through a style sheet. name() gives the #rrggbb form, so an alpha
// part stays in colour_ but is not shown. The focus rule is needed because the style sheet's own
// border replaces the usual button frame.
void ColourPanel::setColour(const QColor& colour)
{
    colour_ = colour;
    // A lowered bevel round a face of the colour.
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px inset #808080; }"
                                 "QPushButton:focus { border: 2px inset palette(highlight); }")
                      .arg(colour.name()));
    setToolTip(colour.name());
}

std::pair<QString, QString> fontStyleLabels(const QFont& font)
{
    const QString yes = QStringLiteral("YES"), no = QStringLiteral("NO");
    const bool plain = !font.underline() && !font.strikeOut();
    const bool bold = font.bold();
    const bool italic = font.italic();
    if (plain && bold && italic)
        return {yes, yes};
    // Plain bold italic has been dealt with above. A plain bold font gives YES and NO here; the
    // same font underlined makes plain false and gives NO twice.
    return {plain && bold && !italic ? yes : no, plain && italic && !bold ? yes : no};
}

TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Font generator"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    MyFont = QFont(QStringLiteral("MS Sans Serif"), 8);
    buildLayout();
    showFontData();
    FormCreate();
}

void TForm5::fitSize()
{
    // Style and fonts must be applied before measuring, or the hint could be too small. The size
    // is worked out anew from the 481 x 378 floor at each call, so the window shrinks back after a
    // long face name: a need of 530 x 360 gives 530 x 378, and a need of 400 x 360 gives 481 x
    // 378.
    ensurePolished();
    const QSize need = minimumSizeHint();
    setFixedSize(qMax(481, need.width()), qMax(378, need.height()));
}

void TForm5::buildLayout()
{
    // Font group.
    GroupBox1 = new QGroupBox(QStringLiteral(" Font "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Label5 = boldLabel(QString(), QStringLiteral("Label5"), GroupBox1);
    Label6 = boldLabel(QString(), QStringLiteral("Label6"), GroupBox1);
    Label7 = boldLabel(QString(), QStringLiteral("Label7"), GroupBox1);
    Label8 = boldLabel(QString(), QStringLiteral("Label8"), GroupBox1);
    CheckBox3 = new QCheckBox(QStringLiteral("Only true type fonts"), GroupBox1);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    Button1 = new QPushButton(QStringLiteral("Change"), GroupBox1);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto* fontGrid = new QGridLayout(GroupBox1);
    fontGrid->addWidget(new QLabel(QStringLiteral("Name:"), GroupBox1), 0, 0);
    fontGrid->addWidget(Label5, 0, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("Size:"), GroupBox1), 1, 0);
    fontGrid->addWidget(Label6, 1, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("Bold:"), GroupBox1), 2, 0);
    fontGrid->addWidget(Label7, 2, 1);
    fontGrid->addWidget(new QLabel(QStringLiteral("Italic:"), GroupBox1), 3, 0);
    fontGrid->addWidget(Label8, 3, 1);
    fontGrid->addWidget(CheckBox3, 4, 0, 1, 2);
    fontGrid->addWidget(Button1, 5, 1, Qt::AlignRight);
    fontGrid->setColumnStretch(1, 1);
    fontGrid->setRowStretch(6, 1);

    // Properties group.
    GroupBox2 = new QGroupBox(QStringLiteral(" Properties "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // The start value 2 must agree with the initial shownSpaceX_ and shownSpaceY_. Otherwise the
    // first change to the number held there would be taken as already shown and would not render.
    SpinEdit3 = spinField(QStringLiteral("SpinEdit3"), 0, 100, 2, GroupBox2);
    SpinEdit4 = spinField(QStringLiteral("SpinEdit4"), 0, 100, 2, GroupBox2);
    CheckBox1 = new QCheckBox(QStringLiteral("Shadow"), GroupBox2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // The check boxes switch shadow and outline on and off, so their sizes need no zero and start
    // at 1.
    SpinEdit1 = spinField(QStringLiteral("SpinEdit1"), 1, 50, 1, GroupBox2);
    SpinEdit1->setAccessibleDescription(QStringLiteral("Shadow size"));
    CheckBox2 = new QCheckBox(QStringLiteral("Outline"), GroupBox2);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    SpinEdit2 = spinField(QStringLiteral("SpinEdit2"), 1, 50, 1, GroupBox2);
    SpinEdit2->setAccessibleDescription(QStringLiteral("Outline size"));
    Panel1 = new ColourPanel(Qt::white, GroupBox2);
    Panel2 = new ColourPanel(Qt::black, GroupBox2);
    Panel3 = new ColourPanel(Qt::black, GroupBox2);
    Panel4 = new ColourPanel(Qt::red, GroupBox2);
    // The label becomes the accessible name, and Panel3 and Panel4 share "Color"; the description
    // is what tells the two apart for a screen reader.
    const struct { ColourPanel* panel; const char* name; const char* label; const char* description; } panels[] = {
        {Panel1, "Panel1", "Foreground", "Glyph colour"},
        {Panel2, "Panel2", "Background", "Background colour"},
        {Panel3, "Panel3", "Color", "Shadow colour"},
        {Panel4, "Panel4", "Color", "Outline colour"},
    };
    for (const auto& p : panels) {
        p.panel->setObjectName(QLatin1String(p.name));
        p.panel->setAccessibleName(QLatin1String(p.label));
        p.panel->setAccessibleDescription(QLatin1String(p.description));
    }
    Label9 = boldLabel(QStringLiteral("Outline only works with true type fonts!"), QStringLiteral("Label9"), GroupBox2);
    auto* props = new QGridLayout(GroupBox2);
    props->addWidget(ui::buddyLabel(QStringLiteral("Character space x:"), SpinEdit3, GroupBox2), 0, 0, 1, 2);
    props->addWidget(SpinEdit3, 0, 2);
    props->addWidget(ui::buddyLabel(QStringLiteral("Character space y:"), SpinEdit4, GroupBox2), 1, 0, 1, 2);
    props->addWidget(SpinEdit4, 1, 2);
    props->addWidget(CheckBox1, 2, 0);
    props->addWidget(ui::buddyLabel(QStringLiteral("Size:"), SpinEdit1, GroupBox2), 2, 1);
    props->addWidget(SpinEdit1, 2, 2);
    props->addWidget(CheckBox2, 3, 0);
    props->addWidget(ui::buddyLabel(QStringLiteral("Size:"), SpinEdit2, GroupBox2), 3, 1);
    props->addWidget(SpinEdit2, 3, 2);
    props->addWidget(ui::buddyLabel(QStringLiteral("Foreground:"), Panel1, GroupBox2), 0, 4);
    props->addWidget(Panel1, 0, 5);
    props->addWidget(ui::buddyLabel(QStringLiteral("Background:"), Panel2, GroupBox2), 1, 4);
    props->addWidget(Panel2, 1, 5);
    props->addWidget(ui::buddyLabel(QStringLiteral("Color:"), Panel3, GroupBox2), 2, 4);
    props->addWidget(Panel3, 2, 5);
    props->addWidget(ui::buddyLabel(QStringLiteral("Color:"), Panel4, GroupBox2), 3, 4);
    props->addWidget(Panel4, 3, 5);
    props->addWidget(Label9, 4, 0, 1, 6);
    props->setColumnMinimumWidth(3, 12);
    props->setColumnStretch(3, 1);

    // Preview group.
    GroupBox3 = new QGroupBox(QStringLiteral(" Preview "), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    Edit2 = new QLineEdit(QStringLiteral("AaBbCcWWW123!:?"), GroupBox3);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Image1 = new QLabel(GroupBox3);
    Image1->setObjectName(QStringLiteral("Image1"));
    // A fixed size keeps the window from changing with the pixmap that renderPreview puts in.
    Image1->setFixedSize(glyphs::previewWidth, glyphs::previewHeight);
    Image1->setAccessibleName(QStringLiteral("Preview image"));
    Button6 = new QPushButton(QStringLiteral("Preview"), GroupBox3);
    Button6->setObjectName(QStringLiteral("Button6"));
    auto* preview = new QGridLayout(GroupBox3);
    preview->addWidget(ui::buddyLabel(QStringLiteral("Preview text:"), Edit2, GroupBox3), 0, 0);
    preview->addWidget(Edit2, 0, 1);
    preview->addWidget(Image1, 1, 0, 1, 2);
    preview->addWidget(Button6, 2, 1, Qt::AlignRight);

    // Font name, definition line, Save and Close.
    Edit3 = new QLineEdit(QStringLiteral("My_Font"), this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Button4 = new QPushButton(QStringLiteral("Save"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(QStringLiteral("Close"), this);
    Button5->setObjectName(QStringLiteral("Button5"));
    // Push buttons in a dialog are auto-default, which lets Enter in another field press one. With
    // this off for these four, Enter in a text field cannot save a file or close the window.
    Button4->setAutoDefault(false);
    Button5->setAutoDefault(false);
    Button1->setAutoDefault(false);
    Button6->setAutoDefault(false);
    auto* bottom = new QGridLayout;
    bottom->addWidget(ui::buddyLabel(QStringLiteral("Font name:"), Edit3, this), 0, 0);
    bottom->addWidget(Edit3, 0, 1);
    bottom->addWidget(ui::buddyLabel(QStringLiteral("WDL Code:"), Edit4, this), 1, 0);
    bottom->addWidget(Edit4, 1, 1, 1, 2);
    bottom->addWidget(Button4, 0, 3);
    bottom->addWidget(Button5, 1, 3);
    bottom->setColumnStretch(2, 1);
    Edit3->setFixedWidth(121);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1);
    top->addWidget(GroupBox2, 1);
    auto* window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addWidget(GroupBox3);
    window->addLayout(bottom);

    // Margins and gaps of the stored layout (8 pixels round the groups, rows 24 pixels
    // apart), so that the window keeps its stored client size, 481 x 378, wherever its texts
    // fit; it grows only as far as they need.
    window->setContentsMargins(8, 8, 8, 4);
    window->setSpacing(6);
    top->setSpacing(7);
    for (QGridLayout* grid : {fontGrid, props, preview, bottom}) {
        // The bottom grid lies directly in the window's layout, whose margins already surround it.
        // The three group grids need their own: 4 pixels on all sides for the preview, 6 left and
        // right for the other two.
        if (grid != bottom)
            grid->setContentsMargins(grid == preview ? 4 : 6, 4, grid == preview ? 4 : 6, 4);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(2);
    }

    // Font group, Properties group, Preview group, WDL Code, Save, Close, Font name.
    QWidget* order[] = {CheckBox3, Button1, SpinEdit3, SpinEdit4, CheckBox1, SpinEdit1, CheckBox2, SpinEdit2,
                        Panel1, Panel2, Panel3, Panel4, Edit2, Button6, Edit4, Button4, Button5, Edit3};
    // Each call places one widget right after the one before it, so the pairs must be linked from
    // front to back: 18 widgets make 17 calls. A control added to the window needs its place in
    // the array.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The connections come after the initial values and texts are set, so filling the controls
    // starts no rendering while the window is half built. The check boxes use clicked, which
    // setChecked() does not emit: changing a box from code renders nothing.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    connect(Panel1, &QPushButton::clicked, this, [this] { Panel1Click(); });
    connect(Panel2, &QPushButton::clicked, this, [this] { Panel2Click(); });
    connect(Panel3, &QPushButton::clicked, this, [this] { Panel3Click(); });
    connect(Panel4, &QPushButton::clicked, this, [this] { Panel4Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    // The size fields render when clicked into, not when their value changes; the character
    // space fields render at every change of their text.
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2})
        if (auto* edit = spin->findChild<QLineEdit*>())
            edit->installEventFilter(this);
    // The spin box reports valid values only; its text also counts when it is no number.
    const auto onSpace = [this](QSpinBox* spin, int& shown, void (TForm5::*handler)()) {
        // One edit can raise both valueChanged and textChanged. Going from 2 to 25, the first
        // signal to arrive stores 25 and renders; the second finds 25 already stored and stops. An
        // emptied field counts as 0 here.
        const int value = spinValue(spin);
        if (value == shown)
            return;
        // Stored before the handler runs, so a signal arriving during the rendering is compared
        // with the new value. It also stays stored when rendering fails, so the same error is not
        // raised twice for one edit.
        shown = value;
        (this->*handler)();
    };
    // Each lambda carries its own copy of onSpace, since the local is gone once buildLayout
    // returns. The last shown value is a member passed by reference, which is how the two
    // connections of a field share it.
    connect(SpinEdit3, &QSpinBox::valueChanged, this, [this, onSpace] { onSpace(SpinEdit3, shownSpaceX_, &TForm5::SpinEdit3Change); });
    connect(SpinEdit4, &QSpinBox::valueChanged, this, [this, onSpace] { onSpace(SpinEdit4, shownSpaceY_, &TForm5::SpinEdit4Change); });
    connect(SpinEdit3->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this, onSpace] { onSpace(SpinEdit3, shownSpaceX_, &TForm5::SpinEdit3Change); });
    connect(SpinEdit4->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
            [this, onSpace] { onSpace(SpinEdit4, shownSpaceY_, &TForm5::SpinEdit4Change); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
}

bool TForm5::eventFilter(QObject* watched, QEvent* event)
{
    // The type test must come first, because the cast to QMouseEvent is valid for mouse events
    // alone. The filter sits on the inner line edits, so pressing a spin box's arrows does not
    // come through here.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == SpinEdit1->findChild<QLineEdit*>())
            SpinEdit1Click();
        else if (watched == SpinEdit2->findChild<QLineEdit*>())
            SpinEdit2Click();
    }
    // Passing the event on, rather than returning true, lets the line edit still handle the click
    // itself.
    return QDialog::eventFilter(watched, event);
}

GlyphSettings TForm5::settings() const
{
    GlyphSettings s;
    s.font = MyFont;
    s.foreground = Panel1->colour();
    s.background = Panel2->colour();
    s.shadow = CheckBox1->isChecked();
    s.shadowColor = Panel3->colour();
    // The sizes are filled in even when their check box is clear; the shadow and outline flags say
    // whether they apply.
    s.shadowSize = spinValue(SpinEdit1);
    s.outline = CheckBox2->isChecked();
    s.outlineColor = Panel4->colour();
    s.outlineSize = spinValue(SpinEdit2);
    s.spaceX = spinValue(SpinEdit3);
    s.spaceY = spinValue(SpinEdit4);
    return s;
}

QWidget* TForm5::boxParent()
{
    // During construction the dialog is not yet visible, so an error box is given the dialog's own
    // parent, which may be null.
    return isVisible() ? this : parentWidget();
}

template <typename F>
bool TForm5::guarded(F&& step)
{
    // The result tells the caller whether to go on: Button6Click stops on false, while the preview
    // handlers have nothing further to do and drop it.
    return ui::runCommand(boxParent(), step);
}

void TForm5::repaint()
{
    const GlyphRendering sheet = glyphs::renderSheet(settings());
    glyphs::writeBmp(sheet.image, glyphs::sheetFilePath());
    // Set last, so a throw while rendering or writing leaves the old line in place. Edit3 has no
    // change handler of its own: a new font name enters the line at the next rendering. Text typed
    // into Edit4 is overwritten then too.
    Edit4->setText(glyphs::fontDefinitionLine(Edit3->text(), sheet.cellWidth, sheet.cellHeight));
}

void TForm5::renderPreview()
{
    const GlyphRendering preview = glyphs::renderPreview(settings(), Edit2->text());
    // Writing comes before the two controls are touched. If it throws, picture and definition line
    // both stay as they were and still belong together.
    glyphs::writeBmp(preview.image, glyphs::previewFilePath());
    Image1->setPixmap(QPixmap::fromImage(preview.image));
    Edit4->setText(glyphs::fontDefinitionLine(Edit3->text(), preview.cellWidth, preview.cellHeight));
}

void TForm5::FormCreate()
{
    guarded([this] {
        renderPreview();
        saveDir_ = ui::programPath(QStringLiteral("Fonts"));
    });
}

void TForm5::showFontData()
{
    Label5->setText(MyFont.family());
    // A font whose size was set in pixels reports a point size of -1; QFontInfo then supplies the
    // size in points of the font really used.
    const int points = MyFont.pointSize() > 0 ? MyFont.pointSize() : QFontInfo(MyFont).pointSize();
    Label6->setText(QString::number(points));
    const auto [bold, italic] = fontStyleLabels(MyFont);
    Label7->setText(bold);
    Label8->setText(italic);
    fitSize();  // a long face name may need a wider window
}

void TForm5::Button1Click()
{
    const std::optional<QFont> font = ui::prompts().chooseFont(this, MyFont, trueTypeOnly_);
    if (!font)
        return;
    // Replaced before the two calls below, since the labels and the preview both read MyFont.
    // Cancelling has already returned, leaving font, labels and preview alone.
    MyFont = *font;
    showFontData();
    Edit2Change();
}

void TForm5::CheckBox3Click()
{
    // Takes effect when the font dialog is next opened; the current font is kept and nothing is
    // rendered.
    trueTypeOnly_ = CheckBox3->isChecked();
}

void TForm5::choosePanelColour(ColourPanel* panel)
{
    // The four panels share one starting colour: it is the last one chosen, not the colour of the
    // panel pressed. After red is picked for Panel1, pressing Panel2 opens the dialog at red.
    // Cancelling changes neither the shared colour nor the panel.
    const std::optional<QColor> colour = ui::prompts().chooseColor(this, lastColour_);
    if (!colour)
        return;
    lastColour_ = *colour;
    panel->setColour(*colour);
    Edit2Change();
}

void TForm5::Panel1Click() { choosePanelColour(Panel1); }
void TForm5::Panel2Click() { choosePanelColour(Panel2); }
void TForm5::Panel3Click() { choosePanelColour(Panel3); }
void TForm5::Panel4Click() { choosePanelColour(Panel4); }
void TForm5::CheckBox1Click() { Edit2Change(); }
void TForm5::CheckBox2Click() { Edit2Change(); }
void TForm5::SpinEdit1Click() { Edit2Change(); }
void TForm5::SpinEdit2Click() { Edit2Change(); }
void TForm5::SpinEdit3Change() { Edit2Change(); }
void TForm5::SpinEdit4Change() { Edit2Change(); }

void TForm5::Edit2Change()
{
    guarded([this] { renderPreview(); });
}

void TForm5::Button6Click()
{
    // Without this stop, a sheet file left by an earlier rendering could be opened as if it were
    // the new one.
    if (!guarded([this] { repaint(); }))
        return;
    const QString sheet = glyphs::sheetFilePath();
    if (QFileInfo::exists(sheet) && !ui::prompts().openWithSystem(sheet))
        showSheetHere(sheet);
}

void TForm5::showSheetHere(const QString& sheet)
{
    // No picture viewer took the sheet: it is shown in a window of the font generator's own.
    if (!sheetView_) {
        sheetView_ = new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                           | Qt::WindowCloseButtonHint);
        sheetView_->setObjectName(QStringLiteral("SheetView"));
        auto* picture = new QLabel(sheetView_);
        picture->setObjectName(QStringLiteral("SheetPicture"));
        picture->setAccessibleName(QStringLiteral("Glyph sheet"));
        auto* scroll = new QScrollArea(sheetView_);
        // The scroll area takes ownership of the label and moves it inside itself, which is why
        // later calls look it up by object name. The window is built once; closing it merely hides
        // it, so sheetView_ stays valid for reuse.
        scroll->setWidget(picture);
        scroll->setAlignment(Qt::AlignCenter);
        auto* close = new QPushButton(QStringLiteral("Close"), sheetView_);
        connect(close, &QPushButton::clicked, sheetView_, &QDialog::close);
        auto* layout = new QVBoxLayout(sheetView_);
        layout->addWidget(scroll, 1);
        layout->addWidget(close, 0, Qt::AlignRight);
    }
    const QImage image(sheet);
    auto* picture = sheetView_->findChild<QLabel*>(QStringLiteral("SheetPicture"));
    picture->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget by default, so the label must be set to the
    // picture's size by hand or a larger sheet would be cut off.
    picture->resize(image.size());
    sheetView_->setWindowTitle(QDir::toNativeSeparators(sheet));
    // As large as the picture, within the screen.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The additions leave room for the button and margins: a 512 x 256 picture asks for 552 x 336.
    // On a 1024 x 768 area a width of 2040 is cut to 922, nine tenths. The minimum is applied last
    // and so wins over both.
    sheetView_->resize(QSize(image.width() + 40, image.height() + 80).boundedTo(area.size() * 9 / 10)
                           .expandedTo(QSize(240, 160)));
    sheetView_->show();
    // The window may already be open behind others, in which case show() alone would not bring it
    // forward.
    sheetView_->raise();
    sheetView_->activateWindow();
}

void TForm5::Button4Click()
{
    // The first save starts in the folder; later ones start at the last chosen name.
    const QString start = saveName_.isEmpty() ? saveDir_ : saveName_;
    QString name = ui::prompts().saveFileName(this, QStringLiteral("Save As"), start, QStringLiteral("*.bmp (*.bmp)"));
    if (name.isEmpty())
        return;
    // Adds the ending to a bare name: "title" becomes "title.bmp", while "title.v2" has a dot and
    // is left as it is.
    if (!hasExtension(name))
        name += QStringLiteral(".bmp");
    // Remembered before anything is written, so the next save dialog offers this name even if the
    // copy fails or is skipped.
    saveName_ = name;
    // The sheet and the definition line are refreshed even when the chosen name exists and no copy
    // follows. exists() looks through a link to its target, so isSymLink() is needed to catch a
    // link whose target is missing.
    guarded([&] {
        repaint();
        // Never replaces a file: an existing name keeps its file as it was.
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            return;
        // Copies the file repaint() has just written, so the order of these steps matters. A
        // failed copy is thrown as core::Failure to reach guarded() like a rendering error.
        QFile sheet(glyphs::sheetFilePath());
        if (!sheet.copy(name))
            throw core::Failure(QStringLiteral("Cannot create file \"%1\". %2")
                                    .arg(QDir::toNativeSeparators(name), sheet.errorString())
                                    .toStdString());
    });
}

void TForm5::Button5Click()
{
    // Ends the dialog with the Rejected result, as Escape does; sheets already saved are not
    // affected.
    reject();
}

} // namespace convoria
