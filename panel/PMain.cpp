// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PMain.h"

#include "ui/Commands.h"
#include "ui/Widgets.h"

#include "panel/PPreview.h"
#include "render/PanelDrawing.h"
#include "render/PanelRender.h"

#include "core/Failure.h"
#include "core/RecentFiles.h"
#include "core/SafeFile.h"
#include "ui/PcxReader.h"
#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <climits>
#include <map>

namespace vistrel {
namespace {

// The stored client width of the designer window.
constexpr int kClientWidth = 313;

const QString kBmpFilter = QStringLiteral("*.bmp (*.bmp)");
const QString kIniFilter = QStringLiteral("*.ini (*.ini)");

// True only for an existing regular file: an empty field, a folder or a missing path gives false.
// The preview buttons ask this before they draw, and resetButtons asks it before it puts a resting
// picture back.
bool namesFile(const std::string& path)
{
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}

// Text crosses between the window and core as UTF-8 in both directions, so a path with letters
// outside ASCII comes back from core unchanged.
std::string toCore(const QString& text) { return text.toStdString(); }
QString fromCore(const std::string& text) { return QString::fromStdString(text); }

// Paints the header picture for the given width. Only the gradient stretches with the width; the
// little panel and the two texts keep fixed places from the left edge, so a wider banner gains
// plain gradient at the right. growToFitTexts therefore paints a new one rather than stretching
// the old.
QPixmap banner(int width)
{
    QImage image(width, 105, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, width, 105);
    back.setColorAt(0.0, QColor(24, 26, 70));
    back.setColorAt(0.6, QColor(88, 48, 110));
    back.setColorAt(1.0, QColor(214, 110, 80));
    p.fillRect(image.rect(), back);

    // A small conversation panel: frame, text lines and a "next" arrow.
    p.setPen(QPen(QColor(255, 224, 170), 2));
    p.setBrush(QColor(20, 18, 40, 170));
    p.drawRoundedRect(QRectF(16, 24, 78, 56), 8, 8);
    p.setPen(QPen(QColor(255, 224, 170), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(28, 40), QPointF(78, 40));
    p.drawLine(QPointF(28, 52), QPointF(70, 52));
    p.drawLine(QPointF(28, 64), QPointF(58, 64));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 190, 110));
    QPolygonF arrow;
    arrow << QPointF(70, 60) << QPointF(84, 66) << QPointF(70, 72);
    p.drawPolygon(arrow);

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 236, 200));
    p.drawText(QRect(106, 18, 200, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vistrel"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(240, 210, 190));
    p.drawText(QRect(108, 62, 200, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Conversation panel designer"));
    return QPixmap::fromImage(image);
}

QLabel* addLabel(QWidget* page, const QString& text, int left, int top, int width = 70, int height = 17)
{
    // A text wider than its place keeps its font: the window grows instead (growToFitTexts).
    auto* label = new QLabel(text, page);
    label->setGeometry(left, top, width, height);
    return label;
}

QLabel* addHeading(QWidget* page, const QString& text, int top)
{
    auto* label = new QLabel(text, page);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(12);
    label->setFont(font);
    label->setGeometry(8, top, 290, 24);
    return label;
}

// The object name is what bindFields later looks up, so it has to equal the name in the field
// table. The width brings the right edge to 300 wherever the box starts: at left 80 it is 220
// wide.
QCheckBox* addTick(QWidget* page, const QString& text, const char* name, int left, int top)
{
    auto* box = new QCheckBox(text, page);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(left, top, 300 - left, 17);
    return box;
}

QSpinBox* addSpin(QWidget* page, const char* name, int left, int top, int width)
{
    auto* spin = new QSpinBox(page);
    spin->setObjectName(QLatin1String(name));
    // Plain digits whatever the system's language: the text is read back as a C integer,
    // and the smallest value would otherwise keep its group separators.
    QLocale digits = QLocale::c();
    digits.setNumberOptions(QLocale::OmitGroupSeparator);
    spin->setLocale(digits);
    // QSpinBox starts out with the range 0 to 99, and setValue clamps to the range. Without the
    // full int range a loaded -5 would show as 0 and be saved back as 0.
    spin->setRange(INT_MIN, INT_MAX);
    spin->setSingleStep(1);
    spin->setValue(0);
    spin->setGeometry(left, top, width, 22);
    return spin;
}

// "Left:" and "Top:" side by side; what describes the pair for assistive tools.
void addSpinPair(QWidget* page, int top, int leftField, QSpinBox*& left, const char* leftName,
                 QSpinBox*& topSpin, const char* topName, const QString& what,
                 const QString& leftText = QStringLiteral("Left:"),
                 const QString& topText = QStringLiteral("Top:"), int width = 65)
{
    // The text length picks the label size, and both sizes end 2 pixels before the field. "Left:"
    // has 5 characters, so with the field at 112 the label runs from 80 to 110; "Left dist:" has
    // 10 and runs from 56 to 110. The top label works the same way from its field at 232, with its
    // limit at 5 characters.
    QLabel* leftLabel = addLabel(page, leftText, leftField - (leftText.size() > 6 ? 56 : 32), top + 3,
                                 leftText.size() > 6 ? 54 : 30);
    left = addSpin(page, leftName, leftField, top, width);
    leftLabel->setBuddy(left);
    QLabel* topLabel = addLabel(page, topText, 232 - (topText.size() > 5 ? 52 : 32), top + 3,
                                topText.size() > 5 ? 50 : 30);
    topSpin = addSpin(page, topName, 232, top, width);
    topLabel->setBuddy(topSpin);
    left->setAccessibleDescription(what);
    topSpin->setAccessibleDescription(what);
}

// Moves the controls of one area (a page, or the buttons below the pages) apart where their
// texts need more room than the stored layout gives: a control whose text does not fit gets
// wider, and everything that starts at or right of its right edge moves right by as much.
// Returns how much wider the area has become.
int spreadToFitTexts(const QList<QWidget*>& controls, int areaWidth)
{
    std::map<int, int> room;  // right edge of a control -> pixels it needs in addition
    for (QWidget* control : controls) {
        // A label keeps a small gap to the field beside it.
        const int gap = qobject_cast<QLabel*>(control) ? 3 : 0;
        // Widths are compared before anything moves, since the shifts further down are worked out
        // from the stored positions.
        const int missing = ui::widthForText(control) + gap - control->width();
        if (missing > 0) {
            int& at = room[control->geometry().left() + control->width()];
            // Controls that end at the same column share one entry holding the largest need. Five
            // labels ending at 80 push the fields beside them once, by the widest lack, and the
            // column stays aligned.
            at = std::max(at, missing);
        }
    }
    if (room.empty())
        return 0;
    // The shift of a position is the sum of all extras whose edge lies at or left of it. With room
    // {80: 10, 257: 4}, position 8 moves by 0, 80 by 10 and 264 by 14.
    const auto shift = [&room](int x) {
        int by = 0;
        for (const auto& [edge, extra] : room)
            if (edge <= x)
                by += extra;
        return by;
    };
    // Both edges of a control are shifted separately, which moves it, widens it or both. With room
    // {80: 10}, a label from 8 to 80 becomes 8 to 90, the field from 80 to 257 becomes 90 to 267
    // at its old width, and a heading from 8 to 298 grows to 308. The right edge is left plus
    // width because QRect::right() is one pixel less.
    for (QWidget* control : controls) {
        const QRect g = control->geometry();
        const int left = g.left() + shift(g.left());
        const int right = g.left() + g.width() + shift(g.left() + g.width());
        control->setGeometry(left, g.top(), right - left, g.height());
    }
    return shift(areaWidth);
}

} // namespace

// ---------------------------------------------------------------- construction

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vistrel"));
    // Naming the hints one by one replaces the platform's default set. There is no maximize hint,
    // which suits a window whose size is fixed below.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Set on the window so that the controls inherit it; growToFitTexts then measures the texts in
    // the font they are shown with.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    setFixedSize(kClientWidth, 654);

    Image2 = new QLabel(client);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 313, 105);
    Image2->setPixmap(banner(313));
    Image2->setScaledContents(true);
    Image2->setAccessibleName(QStringLiteral("Vistrel"));

    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 104, 313, 449);
    auto* mainPage = new QWidget;
    mainPage->setObjectName(QStringLiteral("TabSheet1"));
    auto* appearancePage = new QWidget;
    appearancePage->setObjectName(QStringLiteral("TabSheet2"));
    auto* textsPage = new QWidget;
    textsPage->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(mainPage, QStringLiteral("Main"));
    PageControl1->addTab(appearancePage, QStringLiteral("Appearance"));
    PageControl1->addTab(textsPage, QStringLiteral("Texts"));
    buildMainPage(mainPage);
    buildAppearancePage(appearancePage);
    buildTextsPage(textsPage);
    PageControl1->setCurrentWidget(textsPage);

    const auto button = [client](const QString& text, const char* name, int left, int top, int width) {
        auto* b = new QPushButton(text, client);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, top, width, 25);
        return b;
    };
    Button16 = button(QStringLiteral("Save cfg"), "Button16", 8, 560, 75);
    Button17 = button(QStringLiteral("Load cfg"), "Button17", 8, 592, 75);
    Button18 = button(QStringLiteral("Exit"), "Button18", 8, 624, 75);
    Button20 = button(QStringLiteral("Start dialog preview"), "Button20", 176, 560, 131);
    Button21 = button(QStringLiteral("Start decision preview"), "Button21", 176, 592, 131);
    Button19 = button(QStringLiteral("Load background image"), "Button19", 176, 624, 129);
    connect(Button16, &QPushButton::clicked, this, ui::command(this, &TForm1::Button16Click));
    connect(Button17, &QPushButton::clicked, this, ui::command(this, &TForm1::Button17Click));
    connect(Button18, &QPushButton::clicked, this, ui::command(this, &TForm1::Button18Click));
    connect(Button19, &QPushButton::clicked, this, ui::command(this, &TForm1::Button19Click));
    connect(Button20, &QPushButton::clicked, this, ui::command(this, &TForm1::Button20Click));
    connect(Button21, &QPushButton::clicked, this, ui::command(this, &TForm1::Button21Click));

    // Runs once all pages and buttons exist, because it measures them, and before the window is
    // placed, because the placing uses the final size.
    growToFitTexts();
    // Where the stored layout puts the window, kept on the screen that is there.
    move(ui::keptOnScreen(QRect(QPoint(1079, 302), size()), screen()).topLeft());
    ui::keepOnScreenWhenShown(this);

    // The order from here on matters. bindFields needs the finished controls, and currentConfig
    // reads through the bound fields, so the snapshot comes last. It records the untouched window
    // as the saved state; without it, configChanged could report a change before the user has made
    // one.
    bindFields();
    FormCreate();
    Form2 = new TForm2(this, this);
    lastLoadedOrSaved_ = currentConfig();
}

TForm1::~TForm1() = default;

// Expects the freshly built layout: growth is counted from kClientWidth and not from the current
// width. It changes widths and horizontal places only; the height of the window stays.
void TForm1::growToFitTexts()
{
    // The stored layout was made for a font narrower than many systems have: where a label or
    // caption needs more room, the controls move apart and the window grows, every text at
    // the window's font.
    int grow = 0;
    // Each page is spread on its own, since only one is visible at a time, and the window takes
    // the largest growth of them all. Only direct children count: the line edit inside a spin box
    // belongs to its box and must not be moved separately.
    for (int i = 0; i < PageControl1->count(); ++i)
        grow = std::max(grow, spreadToFitTexts(PageControl1->widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
                                               kClientWidth));
    QList<QWidget*> buttons;
    // The banner and the tab control span the whole width, so they are left out here and resized
    // below. What remains are the buttons under the pages.
    for (QWidget* child : centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != Image2 && child != PageControl1)
            buttons << child;
    grow = std::max(grow, spreadToFitTexts(buttons, kClientWidth));
    if (grow == 0)
        return;
    const int width = kClientWidth + grow;
    setFixedSize(width, height());
    PageControl1->resize(width, PageControl1->height());
    Image2->resize(width, Image2->height());
    Image2->setPixmap(banner(width));
}

// Sets the folders in which the file dialogs open: openDir_ for pictures and scenes, cfgDir_ for
// configurations.
void TForm1::FormCreate()
{
    openDir_ = ui::programPath(QStringLiteral("Images/"));
    cfgDir_ = ui::programFolder();
}

void TForm1::buildMainPage(QWidget* page)
{
    addHeading(page, QStringLiteral("Avatars"), 8);
    CheckBox1 = addTick(page, QStringLiteral("Show avatars"), "CheckBox1", 8, 40);

    addPictureRow(page, QStringLiteral("Player avatar:"), 64, Edit3, "Edit3", Button1, "Button1");
    addPictureRow(page, QStringLiteral("Entity avatar:"), 88, Edit4, "Edit4", Button2, "Button2");
    CheckBox4 = addTick(page, QStringLiteral("Avatar overlay"), "CheckBox4", 80, 112);
    // The numbers in the control names do not follow the positions: here SpinEdit6 is the left box
    // and SpinEdit5 the top one, while the names below have SpinEdit7 left and SpinEdit8 top.
    // Check which argument is which before touching a pair, as a swap would exchange the two
    // coordinates in the configuration.
    addSpinPair(page, 136, 112, SpinEdit6, "SpinEdit6", SpinEdit5, "SpinEdit5", QStringLiteral("Avatar position"));

    addHeading(page, QStringLiteral("Character names"), 168);
    CheckBox5 = addTick(page, QStringLiteral("Show character names"), "CheckBox5", 8, 200);
    addSpinPair(page, 224, 112, SpinEdit7, "SpinEdit7", SpinEdit8, "SpinEdit8",
                QStringLiteral("Character name position"));

    addHeading(page, QStringLiteral("Function definitions"), 256);
    QLabel* startLabel = addLabel(page, QStringLiteral("Start on:"), 8, 291, 70);
    ComboBox2 = new QComboBox(page);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // These texts are also the stored values: readField takes the current text as it stands, and
    // showField looks a loaded text up in this list. Changing the wording changes what is written
    // and which older values are still recognised.
    ComboBox2->addItems({QStringLiteral("Click"), QStringLiteral("Scan")});
    ComboBox2->setCurrentIndex(0);
    ComboBox2->setGeometry(80, 288, 217, 22);
    startLabel->setBuddy(ComboBox2);
}

// Builds one row of label, path field and "..." button and hands the field and the button back
// through the reference parameters. The two object names must match the members they are stored
// in, since bindFields finds the field by name while other methods use the member.
void TForm1::addPictureRow(QWidget* page, const QString& text, int top, QLineEdit*& edit,
                           const char* editName, QPushButton*& button, const char* buttonName)
{
    // A label with a line break gets 32 pixels instead of 17 and starts higher, so that it stays
    // centred on its field: at top 8 it runs from 2 to 34, around a field from 8 to 29.
    const bool twoLines = text.contains(QLatin1Char('\n'));
    QLabel* label = addLabel(page, text, 8, twoLines ? top - 6 : top + 3, 72, twoLines ? 32 : 17);
    edit = new QLineEdit(QStringLiteral("C:\\"), page);
    edit->setObjectName(QLatin1String(editName));
    edit->setGeometry(80, top, 177, 21);
    label->setBuddy(edit);
    button = new QPushButton(QStringLiteral("..."), page);
    button->setObjectName(QLatin1String(buttonName));
    button->setGeometry(264, top, 35, 21);
    const QString what = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QStringLiteral(" ...");
    button->setToolTip(what);
    button->setAccessibleName(what);
    // The click comes long after this call has ended, so the lambda keeps its own copy of the
    // pointer instead of relying on the reference parameter.
    QLineEdit* field = edit;
    connect(button, &QPushButton::clicked, this,
            [this, field] { ui::runCommand(this, [&] { pickPicture(field); }); });
}

void TForm1::buildAppearancePage(QWidget* page)
{
    addPictureRow(page, QStringLiteral("Background\nimage:"), 8, Edit5, "Edit5", Button3, "Button3");
    // The visible label is broken over two lines; assistive tools get the name in one piece.
    Edit5->setAccessibleName(QStringLiteral("Background image:"));
    CheckBox2 = addTick(page, QStringLiteral("Transparent"), "CheckBox2", 8, 32);
    CheckBox3 = addTick(page, QStringLiteral("Black is transparent color"), "CheckBox3", 8, 48);
    RadioButton1 = new QRadioButton(QStringLiteral("Place on bottom"), page);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(8, 64, 290, 17);
    // Both radio buttons have the page as parent, which makes them exclusive in Qt: selecting one
    // clears the other. showField relies on this, and a further radio button placed directly on
    // the page would join the same group.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Place free"), page);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(8, 80, 290, 17);
    addSpinPair(page, 96, 112, SpinEdit2, "SpinEdit2", SpinEdit1, "SpinEdit1", QStringLiteral("Panel position"));

    addPictureRow(page, QStringLiteral("Next up:"), 144, Edit6, "Edit6", Button4, "Button4");
    addPictureRow(page, QStringLiteral("Next over:"), 168, Edit7, "Edit7", Button5, "Button5");
    addPictureRow(page, QStringLiteral("Next down:"), 192, Edit8, "Edit8", Button6, "Button6");
    addSpinPair(page, 224, 112, SpinEdit4, "SpinEdit4", SpinEdit3, "SpinEdit3",
                QStringLiteral("Next button position"));

    addPictureRow(page, QStringLiteral("Choice up:"), 280, Edit9, "Edit9", Button7, "Button7");
    addPictureRow(page, QStringLiteral("Choice over:"), 304, Edit10, "Edit10", Button8, "Button8");
    addPictureRow(page, QStringLiteral("Choice down:"), 328, Edit11, "Edit11", Button9, "Button9");
    addSpinPair(page, 360, 112, SpinEdit9, "SpinEdit9", SpinEdit10, "SpinEdit10",
                QStringLiteral("First choice position"));
    addSpinPair(page, 384, 112, SpinEdit11, "SpinEdit11", SpinEdit12, "SpinEdit12",
                QStringLiteral("Distance between choices"), QStringLiteral("Left dist:"),
                QStringLiteral("Top dist:"), 49);
}

void TForm1::buildTextsPage(QWidget* page)
{
    addHeading(page, QStringLiteral("Textbox"), 8);
    addSpinPair(page, 40, 56, SpinEdit13, "SpinEdit13", SpinEdit14, "SpinEdit14", QStringLiteral("Text box position"));

    // One row offers two ways to fill the same field: "tt" writes the description of a TrueType
    // font, "img" the path of a glyph sheet. The text alone later tells them apart, through
    // core::isBitmapFont. The "img" click is connected here because it needs nothing but the
    // field.
    const auto fontRow = [this, page](const QString& text, int top, QLineEdit*& edit, const char* editName,
                                      QPushButton*& tt, const char* ttName, QPushButton*& img, const char* imgName) {
        QLabel* label = addLabel(page, text, 8, top + 3, 72);
        edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(editName));
        edit->setGeometry(80, top, 145, 21);
        label->setBuddy(edit);
        tt = new QPushButton(QStringLiteral("tt"), page);
        tt->setObjectName(QLatin1String(ttName));
        tt->setGeometry(240, top, 25, 21);
        tt->setToolTip(text + QStringLiteral(" TrueType font..."));
        tt->setAccessibleName(tt->toolTip());
        img = new QPushButton(QStringLiteral("img"), page);
        img->setObjectName(QLatin1String(imgName));
        img->setGeometry(272, top, 25, 21);
        img->setToolTip(text + QStringLiteral(" glyph sheet picture..."));
        img->setAccessibleName(img->toolTip());
        QLineEdit* field = edit;
        connect(img, &QPushButton::clicked, this,
                [this, field] { ui::runCommand(this, [&] { pickPicture(field); }); });
    };
    // The "tt" button is passed before the "img" button, and the numbers do not run along: the
    // rows use 11 and 10, 12 and 14, 13 and 15.
    fontRow(QStringLiteral("Player font:"), 72, Edit12, "Edit12", Button11, "Button11", Button10, "Button10");
    fontRow(QStringLiteral("Entity font:"), 96, Edit13, "Edit13", Button12, "Button12", Button14, "Button14");
    fontRow(QStringLiteral("Char font:"), 120, Edit14, "Edit14", Button13, "Button13", Button15, "Button15");
    // The "tt" buttons have a handler each, because every row also has its own font object and
    // text colour to update.
    connect(Button11, &QPushButton::clicked, this, ui::command(this, &TForm1::Button11Click));
    connect(Button12, &QPushButton::clicked, this, ui::command(this, &TForm1::Button12Click));
    connect(Button13, &QPushButton::clicked, this, ui::command(this, &TForm1::Button13Click));
}

// ---------------------------------------------------------------- values

int TForm1::spinValue(const QSpinBox* spin)
{
    bool ok = false;
    // Reads the text shown in the box, so a half-typed entry counts as it stands. A text that is
    // no int, such as an empty box or a lone minus sign, gives 0.
    const int value = spin->cleanText().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Looks for the extension in the last path part only, so a dot in a folder name does not count:
// "/a.b/panel" becomes "/a.b/panel.ini". Any other extension is kept and added to: "panel.v2"
// becomes "panel.v2.ini". Without a separator, slash is -1 and the name is the whole text.
QString TForm1::withIniExtension(const QString& chosen)
{
    const int slash = std::max(chosen.lastIndexOf(QLatin1Char('/')), chosen.lastIndexOf(QLatin1Char('\\')));
    const QString name = chosen.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    if (extension == QLatin1String(".ini"))
        return chosen;
    return chosen + QStringLiteral(".ini");
}

void TForm1::bindFields()
{
    // Every row of the field table finds its control by name; a row without one is a
    // mistake in the window's construction, caught by the first start.
    const auto find = [this](const char* name, const core::PanelField& field) {
        QWidget* control = findChild<QWidget*>(QLatin1String(name));
        // A mismatch between the table and the window ends the program at once, as nothing
        // sensible could be loaded or saved with an unbound field.
        if (!control)
            qFatal("Vistrel: no control %s for [%s] %s", name, field.section, field.key);
        return control;
    };
    // Checks that the control has the class its kind of field needs. readField and showField cast
    // without checking, so this is what makes their casts valid; a new kind needs a case in all
    // three. A kind without a case falls through to false and stops the start.
    const auto fits = [](const core::PanelField& field, QWidget* control) {
        switch (field.kind) {
        case core::FieldKind::Picture:
        case core::FieldKind::Font:
            return qobject_cast<QLineEdit*>(control) != nullptr;
        case core::FieldKind::Choice:
            return qobject_cast<QComboBox*>(control) != nullptr;
        case core::FieldKind::Number:
            return qobject_cast<QSpinBox*>(control) != nullptr;
        case core::FieldKind::Flag:
            return qobject_cast<QCheckBox*>(control) != nullptr;
        case core::FieldKind::Placement:
            return qobject_cast<QRadioButton*>(control) != nullptr;
        }
        return false;
    };
    // The rows are kept as pointers into core's table and not as copies, which is why controlOf
    // can compare addresses. The table has to stay in place as long as the window lives.
    fields_.clear();
    for (const core::PanelField& field : core::panelFields()) {
        BoundField bound{&field, find(field.control, field), nullptr};
        // The second control is the other radio button of a pair. A Placement row has to name one,
        // because showField selects it when the flag is false.
        if (field.otherControl)
            bound.other = find(field.otherControl, field);
        if (!fits(field, bound.control) || (bound.other && !fits(field, bound.other)))
            qFatal("Vistrel: the control %s cannot show [%s] %s", field.control, field.section, field.key);
        fields_.push_back(bound);
    }
}

// Copies one control into the configuration. The table row holds a pointer to the member to fill,
// so a new setting of an existing kind needs a row and a control but no code here.
void TForm1::readField(const BoundField& bound, core::PanelConfig& c)
{
    const core::PanelField& f = *bound.field;
    switch (f.kind) {
    case core::FieldKind::Picture:
    case core::FieldKind::Font:
        c.*(f.text) = toCore(static_cast<const QLineEdit*>(bound.control)->text());
        break;
    case core::FieldKind::Choice:
        c.*(f.text) = toCore(static_cast<const QComboBox*>(bound.control)->currentText());
        break;
    case core::FieldKind::Number:
        c.*(f.number) = spinValue(static_cast<const QSpinBox*>(bound.control));
        break;
    case core::FieldKind::Flag:
    // For a placement only the first button is read: the pair is exclusive, so the flag is true
    // exactly when that one is selected.
    case core::FieldKind::Placement:
        c.*(f.flag) = static_cast<const QAbstractButton*>(bound.control)->isChecked();
        break;
    }
}

// The counterpart of readField, with the same casts and the same member pointers. It changes the
// controls only; the font objects follow in rebuildFonts.
void TForm1::showField(const BoundField& bound, const core::PanelConfig& c)
{
    const core::PanelField& f = *bound.field;
    switch (f.kind) {
    case core::FieldKind::Picture:
    case core::FieldKind::Font:
        static_cast<QLineEdit*>(bound.control)->setText(fromCore(c.*(f.text)));
        break;
    case core::FieldKind::Choice: {
        // A text that names no entry of the list selects the first.
        auto* list = static_cast<QComboBox*>(bound.control);
        const int entry = list->findText(fromCore(c.*(f.text)));
        list->setCurrentIndex(entry < 0 ? 0 : entry);
        break;
    }
    case core::FieldKind::Number:
        static_cast<QSpinBox*>(bound.control)->setValue(c.*(f.number));
        break;
    case core::FieldKind::Flag:
        static_cast<QAbstractButton*>(bound.control)->setChecked(c.*(f.flag));
        break;
    // Selects the wanted button instead of clearing the other, since Qt does not let the selected
    // button of an exclusive group be cleared by setChecked(false).
    case core::FieldKind::Placement:
        // Exactly one of the two radio buttons is selected afterwards.
        static_cast<QAbstractButton*>(c.*(f.flag) ? bound.control : bound.other)->setChecked(true);
        break;
    }
}

// The controls hold the current values, and each call reads them afresh. The result is a snapshot,
// which later typing does not change; a member without a row in the table keeps its default.
core::PanelConfig TForm1::currentConfig() const
{
    core::PanelConfig c;
    for (const BoundField& bound : fields_)
        readField(bound, c);
    return c;
}

void TForm1::setConfig(const core::PanelConfig& c)
{
    for (const BoundField& bound : fields_)
        showField(bound, c);
}

// Compares addresses, so the argument must be a row of core::panelFields() itself; an equal copy
// finds nothing and gives null.
QWidget* TForm1::controlOf(const core::PanelField& field) const
{
    for (const BoundField& bound : fields_)
        if (bound.field == &field)
            return bound.control;
    return nullptr;
}

// ---------------------------------------------------------------- PanelConfig file

void TForm1::save_config(const QString& path)
{
    // The same snapshot is written and remembered. The remembered one is replaced only after the
    // write has returned, so a write that throws leaves the changes counted as unsaved.
    const core::PanelConfig config = currentConfig();
    core::save_config(config, toCore(path));
    lastLoadedOrSaved_ = config;
}

void TForm1::load_config(const QString& path)
{
    // The file is read completely before the first control changes, so a failure thrown by the
    // read leaves the window as it was. The fonts come after the fields because rebuildFonts works
    // from the texts shown.
    setConfig(core::load_config(toCore(path)));
    rebuildFonts();
    // What the fields show of the file (a start mode that names no entry shows "Click").
    lastLoadedOrSaved_ = currentConfig();
}

// Compares by value with the last snapshot, so a setting that is changed and then changed back
// does not count as a change.
bool TForm1::configChanged() const
{
    return currentConfig() != lastLoadedOrSaved_;
}

// Tells the caller whether it may discard the current values. After "Yes" the answer is that of
// saveCfg: a file dialog that is cancelled or a write that fails gives false, and the caller stops
// instead of losing the changes.
bool TForm1::maySaveChanges()
{
    if (!configChanged())
        return true;
    switch (ui::prompts().confirmOrCancel(this, QStringLiteral("Save changes to the panel configuration?"))) {
    case ui::Answer::Yes:
        return saveCfg();
    case ui::Answer::No:
        return true;
    case ui::Answer::Cancel:
        break;
    }
    return false;
}

// Brings the font objects in line with the font texts after a load. Only the fonts are set; the
// text colours keep their values.
void TForm1::rebuildFonts()
{
    const core::PanelConfig c = currentConfig();
    for (const core::PanelField& field : core::panelFields()) {
        if (field.kind != core::FieldKind::Font)
            continue;
        const std::string& text = c.*(field.text);
        if (core::isBitmapFont(text))
            continue;
        // A text of no TrueType form builds no font; the object stays as it was.
        if (!core::parseFontDescriptor(text))
            continue;
        // The object belonging to the field is found through fontBinding. Its former font goes
        // along as the second argument, or the window's font while there is none yet.
        std::optional<QFont>& object = this->*(fontBinding(field.text).font);
        object = render::fontFromDescriptor(fromCore(text), object.value_or(font()));
    }
}

// Replaces the list with a single line, the path just loaded or saved, which is the form
// loadrecent accepts. A failed write throws core::Failure with the system's reason and, where the
// writer gave one, its note.
void TForm1::saverecent(const QString& path)
{
    const QString file = ui::programPath(QStringLiteral("recent.dat"));
    const QByteArray bytes = path.toUtf8() + "\r\n";
    int error = 0;
    std::string note;
    if (!core::writeFileSafely(toCore(file), std::string_view(bytes.constData(), std::size_t(bytes.size())), &error,
                               nullptr, &note))
        throw core::Failure("Unable to write to " + toCore(QDir::toNativeSeparators(file)) + ": " +
                            core::systemErrorText(error) + (note.empty() ? std::string() : ". " + note));
}

void TForm1::loadrecent()
{
    // One line names the configuration; a second line makes the file no list of ours. Nothing
    // after that is read.
    std::vector<std::string> lines;
    // Two lines are enough to tell a valid list from another file. A list that cannot be read is
    // passed over silently, so a first start without one shows no error.
    if (!core::readFirstLines(toCore(ui::programPath(QStringLiteral("recent.dat"))), 2, lines))
        return;
    if (lines.size() != 1 || lines.front().empty())
        return;
    load_config(QString::fromStdString(lines.front()));
}

// Loads the configuration named by the first argument, or the last used one when there is no
// argument; value(0) gives an empty text for an empty list. An argument that names no file loads
// nothing and does not fall back to the recent one.
void TForm1::startUp(const QStringList& arguments)
{
    ui::runCommand(this, [&] {
        const QString first = arguments.value(0);
        if (!first.isEmpty()) {
            if (QFileInfo(first).isFile())
                load_config(first);
        } else {
            loadrecent();
        }
    });
}

// ---------------------------------------------------------------- buttons

void TForm1::pickPicture(QLineEdit* field)
{
    // A cancelled dialog gives an empty name and leaves the field alone. Setting the text is all
    // that is needed, as the previews and the saving read the field again.
    const QString chosen = ui::prompts().openFileName(this, QString(), openDir_, kBmpFilter);
    if (!chosen.isEmpty())
        field->setText(QDir::toNativeSeparators(chosen));
}

void TForm1::pickFont(QLineEdit* field, std::optional<QFont>& fontObject, QColor& colour)
{
    const QFont initial = fontObject.value_or(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The dialog works on a copy of the colour. Field, font object and colour are replaced
    // together only once a font was chosen, so cancelling leaves all three as they were.
    QColor chosenColour = colour;
    const std::optional<QFont> chosen = ui::prompts().chooseFont(this, initial, false, &chosenColour);
    if (!chosen)
        return;
    field->setText(render::descriptorOf(*chosen));
    fontObject = *chosen;
    colour = chosenColour;
}

void TForm1::Button11Click() { pickFont(Edit12, PlayerTextFont, PlayerTextColor); }
void TForm1::Button12Click() { pickFont(Edit13, EntityTextFont, EntityTextColor); }
void TForm1::Button13Click() { pickFont(Edit14, CharNameFont, CharNameColor); }

void TForm1::Button16Click() { saveCfg(); }

// Returns true only when everything was written, which maySaveChanges passes on. A cancelled
// dialog, a refused overwrite and a failed write all give false.
bool TForm1::saveCfg()
{
    const QString chosen = ui::prompts().saveFileName(this, QString(), cfgDir_, kIniFilter);
    if (chosen.isEmpty())
        return false;
    const QString path = withIniExtension(chosen);
    // Asked for the name with its extension added, since that is the file about to be replaced:
    // typing "panel" must ask when panel.ini exists.
    if (QFileInfo::exists(path) && !ui::prompts().confirm(this, QStringLiteral("File exists! Save anyway?")))
        return false;
    try {
        // The configuration goes first, so the list never names a file whose writing has failed.
        // If only the list fails, the configuration is already saved and counts as unchanged, but
        // the result is still false and a window being closed stays open.
        save_config(path);
        saverecent(path);
    } catch (const core::Failure& failure) {
        ui::prompts().error(this, QString::fromStdString(failure.what()));
        return false;
    }
    return true;
}

void TForm1::Button17Click()
{
    const QString chosen = ui::prompts().openFileName(this, QString(), cfgDir_, kIniFilter);
    if (chosen.isEmpty())
        return;
    // Asked after the file is chosen, so cancelling the dialog costs no question, and before the
    // load, which overwrites all the fields.
    if (!maySaveChanges())
        return;
    // An open preview shows the old configuration, so it is hidden before the new one is loaded.
    if (Form2->isVisible())
        Form2->hide();
    try {
        // The list is written only after the load has succeeded, so a file that cannot be read
        // does not become the one opened at the next start.
        load_config(chosen);
        saverecent(chosen);
    } catch (const core::Failure& failure) {
        ui::prompts().error(this, QString::fromStdString(failure.what()));
    }
}

// Goes through close(), so closeEvent asks about unsaved changes just as it does for the title
// bar's button.
void TForm1::Button18Click() { close(); }

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!maySaveChanges()) {
        // Ignoring the event keeps the window open after "Cancel" or a save that did not happen.
        event->ignore();
        return;
    }
    Form2->hide();
    event->accept();
}

// ---------------------------------------------------------------- preview

QImage TForm1::readPicture(const std::string& path, const QByteArray& format)
{
    QString error;
    QImage picture = pictures_.picture(fromCore(path), &error, format);
    if (picture.isNull())
        throw core::Failure(toCore(error));
    return picture;
}

const TForm1::FontBinding& TForm1::fontBinding(std::string core::PanelConfig::*field)
{
    // The font fields with the font object and text colour of each, in the order a load
    // rebuilds them.
    static const FontBinding bindings[] = {
        {&core::PanelConfig::playerFont, &TForm1::PlayerTextFont, &TForm1::PlayerTextColor},
        {&core::PanelConfig::entityFont, &TForm1::EntityTextFont, &TForm1::EntityTextColor},
        {&core::PanelConfig::characterTextBoxFont, &TForm1::CharNameFont, &TForm1::CharNameColor},
    };
    // Finds the row by comparing pointers to members. The table is static, so the returned
    // reference stays valid; a field that is not in it gets the player's row. A new font field
    // needs its row here, or it would share the player's font and colour.
    for (const FontBinding& b : bindings)
        if (b.field == field)
            return b;
    return bindings[0];
}

// Makes an empty box in the preview window and puts it on top of those already there. The order of
// the redraw calls is thus the stacking order: the panel first, then the buttons that lie on it.
PictureBox* TForm1::newImage()
{
    auto* image = new PictureBox(Form2);
    image->show();
    image->raise();
    return image;
}

// Hides the boxes of the previous preview without deleting them. Each preview rebuilds only the
// boxes it uses, so without this the next button would stay visible in a decision preview and the
// choices in a dialog preview. Boxes not made yet are null and skipped.
void TForm1::clearall()
{
    for (PictureBox* image : {BgImage.data(), NextImage.data(), ChoiceImage1.data(), ChoiceImage2.data(),
                              ChoiceImage3.data()})
        if (image)
            image->hide();
}

render::PanelLayout TForm1::layout() const { return render::PanelLayout(currentConfig()); }

render::PanelFont TForm1::panelFont(std::string core::PanelConfig::*field)
{
    const FontBinding& b = fontBinding(field);
    const std::string text = currentConfig().*field;
    // A glyph sheet is read here and can throw. Otherwise the font object set by the dialog or by
    // a load is used, and the text is turned into a font only while there is no object. The colour
    // comes from the binding in either case.
    if (core::isBitmapFont(text))
        return render::PanelFont::glyphSheet(readPicture(text, "bmp"));
    const std::optional<QFont>& fontObject = this->*(b.font);
    const QFont sample = fontObject ? *fontObject : render::fontFromDescriptor(fromCore(text), font());
    return render::PanelFont::trueType(sample, this->*(b.colour));
}

void TForm1::redraw_bgimage()
{
    const core::PanelConfig c = currentConfig();
    // The pointers to the boxes are QPointers: deleting a box clears them, and deleting null on
    // the first preview does nothing.
    delete BgImage.data();
    BgImage = newImage();
    BgImage->setObjectName(QStringLiteral("BgImage"));
    BgImage->setTransparentColour(PictureBox::TransparentColour::BottomLeftPixel);
    BgImage->setTransparent(c.panelOverlay);
    BgImage->onMouseMove = [this](QMouseEvent* event) { BgImageMouseMove(event); };
    // The picture comes before the move, because panelAt works out the place from the size of the
    // box and the area of Image1.
    BgImage->setPicture(readPicture(c.bgImage));
    BgImage->move(render::placed(render::PanelLayout(c).panelAt(Form2->Image1->geometry(), BgImage->size()), {}));
}

void TForm1::redraw_next()
{
    const core::PanelConfig c = currentConfig();
    delete NextImage.data();
    NextImage = newImage();
    NextImage->setObjectName(QStringLiteral("NextImage"));
    NextImage->setPicture(readPicture(c.nextUp));
    // The button is placed relative to the panel's corner, so redraw_bgimage has to run first;
    // without a panel the origin is used.
    const QPoint panel = BgImage ? BgImage->pos() : QPoint();
    NextImage->move(render::placed(panel, render::PanelLayout(c).next));
    NextImage->setTransparentColour(PictureBox::TransparentColour::Fixed, qRgb(0, 0, 0));
    NextImage->setTransparent(true);
    NextImage->onMouseMove = [this](QMouseEvent* event) { NextImageMouseMove(event); };
    NextImage->onMouseDown = [this](QMouseEvent* event) { NextImageMouseDown(event); };
}

void TForm1::redraw_choice()
{
    // Pointers to the three members let the loop replace each box and store the new one back.
    QPointer<PictureBox>* images[3] = {&ChoiceImage1, &ChoiceImage2, &ChoiceImage3};
    const core::PanelConfig c = currentConfig();
    const render::PanelLayout places(c);
    const QPoint panel = BgImage ? BgImage->pos() : QPoint();
    QSize first;
    std::optional<render::PanelFont> font;
    // One picture for the three buttons, read once.
    const QImage picture = readPicture(c.choiceUp);
    for (int k = 0; k < 3; ++k) {
        delete images[k]->data();
        PictureBox* image = newImage();
        *images[k] = image;
        image->setObjectName(QStringLiteral("ChoiceImage%1").arg(k + 1));
        image->setTransparentColour(PictureBox::TransparentColour::Fixed, qRgb(0, 0, 0));
        image->setTransparent(true);
        image->setPicture(picture);
        image->move(render::placed(panel, places.choiceButton(k)));
        // The size of the first button is remembered and passed along for the texts of all three.
        if (k == 0)
            first = image->size();
        if (BgImage) {
            if (!font)  // a glyph sheet is read once, when the first text is drawn
                font = panelFont(&core::PanelConfig::playerFont);
            // The text is drawn into the panel's picture and not onto the button, so this step too
            // needs redraw_bgimage before it.
            render::drawSampleChoiceText(BgImage->canvas(), *font, places, k, first);
        }
        image->onMouseMove = [this, image](QMouseEvent* event) { ChoiceImageMouseMove(image, event); };
        image->onMouseDown = [this, image](QMouseEvent* event) { ChoiceImageMouseDown(image, event); };
    }
}

// Draws into the panel's picture, as redraw_charname and redraw_avatar do, and does nothing
// without a panel. The box is told about the change afterwards, once for all steps, by
// runPreviewStep.
void TForm1::redraw_text()
{
    if (!BgImage)
        return;
    render::drawSampleSpokenText(BgImage->canvas(), panelFont(&core::PanelConfig::playerFont), layout());
}

void TForm1::redraw_charname()
{
    if (!BgImage)
        return;
    render::drawSampleName(BgImage->canvas(), panelFont(&core::PanelConfig::characterTextBoxFont), layout());
}

void TForm1::redraw_avatar()
{
    if (!BgImage)
        return;
    const core::PanelConfig c = currentConfig();
    render::drawAvatar(BgImage->canvas(), readPicture(c.playerImage, "bmp"), render::PanelLayout(c), c.avatarOverlay);
}

// Runs the drawing steps and reports the first failure, which ends them. What was drawn until then
// is still refreshed and the window fitted to it, but showPreview is called only when every step
// succeeded. Exceptions other than core::Failure pass through.
bool TForm1::runPreviewStep(const std::function<void()>& steps)
{
    bool done = true;
    try {
        steps();
    } catch (const core::Failure& failure) {
        done = false;
        ui::prompts().error(this, QString::fromStdString(failure.what()));
    }
    if (BgImage)
        BgImage->pictureChanged();
    Form2->fitToContent();
    if (done)
        Form2->showPreview();
    return done;
}

void TForm1::Button20Click()
{
    const auto stop = [this](const char* text) { ui::prompts().message(this, QString::fromLatin1(text)); };
    // Everything the preview needs is checked before anything is hidden or drawn, so a missing
    // file leaves the former preview as it was. The name font and the avatar picture are required
    // only when their boxes are ticked.
    const core::PanelConfig c = currentConfig();
    if (!namesFile(c.bgImage))
        return stop("Background image file does not exist!");
    if (c.characterNameEnabled && c.characterTextBoxFont.empty())
        return stop("Character name font not defined!");
    if (c.avatarEnabled && !namesFile(c.playerImage))
        return stop("Avatar image file does not exist!");
    if (!namesFile(c.nextUp))
        return stop("Next image file does not exist!");
    if (c.playerFont.empty())
        return stop("Player font is not defined!");

    // The panel has to come first, since the button is placed by it and the texts are drawn into
    // it. The avatar comes last and so lies over the texts where they meet. Capturing c by
    // reference is fine because the steps run before runPreviewStep returns.
    runPreviewStep([this, &c] {
        clearall();
        redraw_bgimage();
        redraw_next();
        if (c.characterNameEnabled)
            redraw_charname();
        redraw_text();
        if (c.avatarEnabled)
            redraw_avatar();
    });
}

// Checks only what a decision preview draws: the panel, the choice picture and the player font, in
// which the choices are written. Next button, character name and avatar play no part in it.
void TForm1::Button21Click()
{
    const auto stop = [this](const char* text) { ui::prompts().message(this, QString::fromLatin1(text)); };
    const core::PanelConfig c = currentConfig();
    if (!namesFile(c.bgImage))
        return stop("Background image file does not exist!");
    if (!namesFile(c.choiceUp))
        return stop("Choice image file does not exist!");
    if (c.playerFont.empty())
        return stop("Player font is not defined!");

    runPreviewStep([this] {
        clearall();
        redraw_bgimage();
        redraw_choice();
    });
}

void TForm1::Button19Click()
{
    const QString chosen = ui::prompts().openFileName(this, QString(), openDir_, kBmpFilter);
    if (chosen.isEmpty())
        return;
    QString error;
    // A scene that cannot be read leaves the former one in place. The scene goes straight to the
    // preview window and has no field, so it is not saved with the configuration and does not
    // count as a change.
    const QImage scene = ui::loadPicture(chosen, &error);
    if (scene.isNull()) {
        ui::prompts().error(this, error);
        return;
    }
    Form2->setScene(scene);
}

// ---------------------------------------------------------------- button states

void TForm1::showState(PictureBox* image, std::string core::PanelConfig::*field)
{
    if (!image)
        return;
    const QString path = fromCore(currentConfig().*field);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    QString error;
    const QImage picture = pictures_.picture(path, &error);
    if (picture.isNull()) {
        // A bad picture is reported once for each state of the file, known by its modification
        // time. Without this memory every mouse move over the button would open another message; a
        // file that was written again and is still bad is reported anew.
        const QDateTime stamp = info.lastModified();
        const auto known = reportedBadPictures_.constFind(path);
        if (known == reportedBadPictures_.constEnd() || known.value() != stamp) {
            reportedBadPictures_.insert(path, stamp);
            ui::prompts().error(this, error);
        }
        return;
    }
    // Once the picture reads well its entry is dropped, so a later failure of the same path is
    // reported again.
    reportedBadPictures_.remove(path);
    // The same picture again changes nothing on the window.
    if (image->picture().cacheKey() == picture.cacheKey())
        return;
    // The pictures of the states may differ in size, so the window is fitted again after the
    // change.
    image->setPicture(picture);
    Form2->fitToContent();
}

// The handlers use only the kind of event, not its position. A press shows the "down" picture, and
// the next move over the same button brings the "over" picture back.
void TForm1::NextImageMouseMove(QMouseEvent*) { showState(NextImage, &core::PanelConfig::nextOver); }
void TForm1::NextImageMouseDown(QMouseEvent*) { showState(NextImage, &core::PanelConfig::nextDown); }
void TForm1::ChoiceImageMouseMove(PictureBox* image, QMouseEvent*) { showState(image, &core::PanelConfig::choiceOver); }
void TForm1::ChoiceImageMouseDown(PictureBox* image, QMouseEvent*) { showState(image, &core::PanelConfig::choiceDown); }
// A button does not notice here that the mouse has left it; the move over the panel around it
// returns the buttons to rest.
void TForm1::BgImageMouseMove(QMouseEvent*) { resetButtons(); }

// Runs on each mouse move over the panel and stays cheap in drawing, because showState skips a
// picture that is already shown. The three choice buttons are reset together and only when all
// exist, which is the case once redraw_choice has run through.
void TForm1::resetButtons()
{
    const core::PanelConfig c = currentConfig();
    if (namesFile(c.nextUp) && NextImage)
        showState(NextImage, &core::PanelConfig::nextUp);
    if (namesFile(c.choiceUp) && ChoiceImage1 && ChoiceImage2 && ChoiceImage3) {
        showState(ChoiceImage1, &core::PanelConfig::choiceUp);
        showState(ChoiceImage2, &core::PanelConfig::choiceUp);
        showState(ChoiceImage3, &core::PanelConfig::choiceUp);
    }
}

} // namespace vistrel
