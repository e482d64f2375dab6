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

bool namesFile(const QLineEdit* field)
{
    const QString path = field->text();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

std::string toCore(const QString& text) { return text.toStdString(); }
QString fromCore(const std::string& text) { return QString::fromStdString(text); }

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
        const int missing = ui::widthForText(control) + gap - control->width();
        if (missing > 0) {
            int& at = room[control->geometry().left() + control->width()];
            at = std::max(at, missing);
        }
    }
    if (room.empty())
        return 0;
    const auto shift = [&room](int x) {
        int by = 0;
        for (const auto& [edge, extra] : room)
            if (edge <= x)
                by += extra;
        return by;
    };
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
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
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

    growToFitTexts();
    // Where the stored layout puts the window, kept on the screen that is there.
    move(ui::keptOnScreen(QRect(QPoint(1079, 302), size()), screen()).topLeft());
    ui::keepOnScreenWhenShown(this);

    FormCreate();
    Form2 = new TForm2(this, this);
    lastLoadedOrSaved_ = currentConfig();
}

TForm1::~TForm1() = default;

void TForm1::growToFitTexts()
{
    // The stored layout was made for a font narrower than many systems have: where a label or
    // caption needs more room, the controls move apart and the window grows, every text at
    // the window's font.
    int grow = 0;
    for (int i = 0; i < PageControl1->count(); ++i)
        grow = std::max(grow, spreadToFitTexts(PageControl1->widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly),
                                               kClientWidth));
    QList<QWidget*> buttons;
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
    addSpinPair(page, 136, 112, SpinEdit6, "SpinEdit6", SpinEdit5, "SpinEdit5", QStringLiteral("Avatar position"));

    addHeading(page, QStringLiteral("Character names"), 168);
    CheckBox5 = addTick(page, QStringLiteral("Show character names"), "CheckBox5", 8, 200);
    addSpinPair(page, 224, 112, SpinEdit7, "SpinEdit7", SpinEdit8, "SpinEdit8",
                QStringLiteral("Character name position"));

    addHeading(page, QStringLiteral("Function definitions"), 256);
    QLabel* startLabel = addLabel(page, QStringLiteral("Start on:"), 8, 291, 70);
    ComboBox2 = new QComboBox(page);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("Click"), QStringLiteral("Scan")});
    ComboBox2->setCurrentIndex(0);
    ComboBox2->setGeometry(80, 288, 217, 22);
    startLabel->setBuddy(ComboBox2);
}

void TForm1::addPictureRow(QWidget* page, const QString& text, int top, QLineEdit*& edit,
                           const char* editName, QPushButton*& button, const char* buttonName)
{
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
    QLineEdit* field = edit;
    connect(button, &QPushButton::clicked, this,
            [this, field] { ui::runCommand(this, [&] { pickPicture(field); }); });
}

void TForm1::buildAppearancePage(QWidget* page)
{
    addPictureRow(page, QStringLiteral("Background\nimage:"), 8, Edit5, "Edit5", Button3, "Button3");
    Edit5->setAccessibleName(QStringLiteral("Background image:"));
    CheckBox2 = addTick(page, QStringLiteral("Transparent"), "CheckBox2", 8, 32);
    CheckBox3 = addTick(page, QStringLiteral("Black is transparent color"), "CheckBox3", 8, 48);
    RadioButton1 = new QRadioButton(QStringLiteral("Place on bottom"), page);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(8, 64, 290, 17);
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
    fontRow(QStringLiteral("Player font:"), 72, Edit12, "Edit12", Button11, "Button11", Button10, "Button10");
    fontRow(QStringLiteral("Entity font:"), 96, Edit13, "Edit13", Button12, "Button12", Button14, "Button14");
    fontRow(QStringLiteral("Char font:"), 120, Edit14, "Edit14", Button13, "Button13", Button15, "Button15");
    connect(Button11, &QPushButton::clicked, this, ui::command(this, &TForm1::Button11Click));
    connect(Button12, &QPushButton::clicked, this, ui::command(this, &TForm1::Button12Click));
    connect(Button13, &QPushButton::clicked, this, ui::command(this, &TForm1::Button13Click));
}

// ---------------------------------------------------------------- values

int TForm1::spinValue(const QSpinBox* spin)
{
    bool ok = false;
    const int value = spin->cleanText().trimmed().toInt(&ok);
    return ok ? value : 0;
}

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

core::PanelConfig TForm1::currentConfig() const
{
    core::PanelConfig c;
    c.playerImage = toCore(Edit3->text());
    c.entityImage = toCore(Edit4->text());
    c.avatarEnabled = CheckBox1->isChecked();
    c.avatarOverlay = CheckBox4->isChecked();
    c.avatarLeft = spinValue(SpinEdit6);
    c.avatarTop = spinValue(SpinEdit5);
    c.characterNameEnabled = CheckBox5->isChecked();
    c.nameLeft = spinValue(SpinEdit7);
    c.nameTop = spinValue(SpinEdit8);
    c.startOn = toCore(ComboBox2->currentText());
    c.bgImage = toCore(Edit5->text());
    c.panelTransparent = CheckBox2->isChecked();
    c.panelOverlay = CheckBox3->isChecked();
    c.placeOnBottom = RadioButton1->isChecked();
    c.panelLeft = spinValue(SpinEdit2);
    c.panelTop = spinValue(SpinEdit1);
    c.nextUp = toCore(Edit6->text());
    c.nextOver = toCore(Edit7->text());
    c.nextDown = toCore(Edit8->text());
    c.nextLeft = spinValue(SpinEdit4);
    c.nextTop = spinValue(SpinEdit3);
    c.choiceUp = toCore(Edit9->text());
    c.choiceOver = toCore(Edit10->text());
    c.choiceDown = toCore(Edit11->text());
    c.decisionLeft = spinValue(SpinEdit9);
    c.decisionTop = spinValue(SpinEdit10);
    c.decisionDistanceX = spinValue(SpinEdit11);
    c.decisionDistanceY = spinValue(SpinEdit12);
    c.textLeft = spinValue(SpinEdit13);
    c.textTop = spinValue(SpinEdit14);
    c.playerFont = toCore(Edit12->text());
    c.entityFont = toCore(Edit13->text());
    c.characterTextBoxFont = toCore(Edit14->text());
    return c;
}

void TForm1::setConfig(const core::PanelConfig& c)
{
    Edit3->setText(fromCore(c.playerImage));
    Edit4->setText(fromCore(c.entityImage));
    CheckBox1->setChecked(c.avatarEnabled);
    CheckBox4->setChecked(c.avatarOverlay);
    SpinEdit6->setValue(c.avatarLeft);
    SpinEdit5->setValue(c.avatarTop);
    CheckBox5->setChecked(c.characterNameEnabled);
    SpinEdit7->setValue(c.nameLeft);
    SpinEdit8->setValue(c.nameTop);
    // A start mode that names neither entry selects the first, "Click".
    const int mode = ComboBox2->findText(fromCore(c.startOn));
    ComboBox2->setCurrentIndex(mode < 0 ? 0 : mode);
    Edit5->setText(fromCore(c.bgImage));
    CheckBox2->setChecked(c.panelTransparent);
    CheckBox3->setChecked(c.panelOverlay);
    if (c.placeOnBottom)
        RadioButton1->setChecked(true);
    else
        RadioButton2->setChecked(true);
    SpinEdit2->setValue(c.panelLeft);
    SpinEdit1->setValue(c.panelTop);
    Edit6->setText(fromCore(c.nextUp));
    Edit7->setText(fromCore(c.nextOver));
    Edit8->setText(fromCore(c.nextDown));
    SpinEdit4->setValue(c.nextLeft);
    SpinEdit3->setValue(c.nextTop);
    Edit9->setText(fromCore(c.choiceUp));
    Edit10->setText(fromCore(c.choiceOver));
    Edit11->setText(fromCore(c.choiceDown));
    SpinEdit9->setValue(c.decisionLeft);
    SpinEdit10->setValue(c.decisionTop);
    SpinEdit11->setValue(c.decisionDistanceX);
    SpinEdit12->setValue(c.decisionDistanceY);
    SpinEdit13->setValue(c.textLeft);
    SpinEdit14->setValue(c.textTop);
    Edit12->setText(fromCore(c.playerFont));
    Edit13->setText(fromCore(c.entityFont));
    Edit14->setText(fromCore(c.characterTextBoxFont));
}

// ---------------------------------------------------------------- PanelConfig file

void TForm1::save_config(const QString& path)
{
    const core::PanelConfig config = currentConfig();
    core::save_config(config, toCore(path));
    lastLoadedOrSaved_ = config;
}

void TForm1::load_config(const QString& path)
{
    setConfig(core::load_config(toCore(path)));
    rebuildFonts();
    // What the fields show of the file (a start mode that names no entry shows "Click").
    lastLoadedOrSaved_ = currentConfig();
}

bool TForm1::configChanged() const
{
    return currentConfig() != lastLoadedOrSaved_;
}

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

void TForm1::rebuildFonts()
{
    const struct {
        QLineEdit* field;
        std::optional<QFont>* font;
    } rows[] = {{Edit12, &PlayerTextFont}, {Edit13, &EntityTextFont}, {Edit14, &CharNameFont}};
    for (const auto& row : rows) {
        const std::string text = toCore(row.field->text());
        if (core::isBitmapFont(text))
            continue;
        // A text of no TrueType form builds no font; the object stays as it was.
        if (!core::parseFontDescriptor(text))
            continue;
        *row.font = render::fontFromDescriptor(row.field->text(), row.font->value_or(font()));
    }
}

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
    if (!core::readFirstLines(toCore(ui::programPath(QStringLiteral("recent.dat"))), 2, lines))
        return;
    if (lines.size() != 1 || lines.front().empty())
        return;
    load_config(QString::fromStdString(lines.front()));
}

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
    const QString chosen = ui::prompts().openFileName(this, QString(), openDir_, kBmpFilter);
    if (!chosen.isEmpty())
        field->setText(QDir::toNativeSeparators(chosen));
}

void TForm1::pickFont(QLineEdit* field, std::optional<QFont>& fontObject, QColor& colour)
{
    const QFont initial = fontObject.value_or(QFont(QStringLiteral("MS Sans Serif"), 8));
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

bool TForm1::saveCfg()
{
    const QString chosen = ui::prompts().saveFileName(this, QString(), cfgDir_, kIniFilter);
    if (chosen.isEmpty())
        return false;
    const QString path = withIniExtension(chosen);
    if (QFileInfo::exists(path) && !ui::prompts().confirm(this, QStringLiteral("File exists! Save anyway?")))
        return false;
    try {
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
    if (!maySaveChanges())
        return;
    if (Form2->isVisible())
        Form2->hide();
    try {
        load_config(chosen);
        saverecent(chosen);
    } catch (const core::Failure& failure) {
        ui::prompts().error(this, QString::fromStdString(failure.what()));
    }
}

void TForm1::Button18Click() { close(); }

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!maySaveChanges()) {
        event->ignore();
        return;
    }
    Form2->hide();
    event->accept();
}

// ---------------------------------------------------------------- preview

QImage TForm1::readPicture(const QString& path, const QByteArray& format) const
{
    QString error;
    QImage picture = ui::loadPicture(path, &error, format);
    if (picture.isNull())
        throw core::Failure(toCore(error));
    return picture;
}

QFont TForm1::sampleFont(const std::optional<QFont>& fontObject, const QLineEdit* field) const
{
    if (fontObject)
        return *fontObject;
    return render::fontFromDescriptor(field->text(), font());
}

PictureBox* TForm1::newImage()
{
    auto* image = new PictureBox(Form2);
    image->show();
    image->raise();
    return image;
}

void TForm1::clearall()
{
    for (PictureBox* image : {BgImage.data(), NextImage.data(), ChoiceImage1.data(), ChoiceImage2.data(),
                              ChoiceImage3.data()})
        if (image)
            image->hide();
}

render::PanelLayout TForm1::layout() const { return render::PanelLayout(currentConfig()); }

render::PanelFont TForm1::panelFont(const QLineEdit* field, const std::optional<QFont>& fontObject,
                                    const QColor& colour) const
{
    if (core::isBitmapFont(toCore(field->text())))
        return render::PanelFont::glyphSheet(readPicture(field->text(), "bmp"));
    return render::PanelFont::trueType(sampleFont(fontObject, field), colour);
}

void TForm1::redraw_bgimage()
{
    delete BgImage.data();
    BgImage = newImage();
    BgImage->setObjectName(QStringLiteral("BgImage"));
    BgImage->setTransparentColour(PictureBox::TransparentColour::BottomLeftPixel);
    BgImage->setTransparent(CheckBox3->isChecked());
    BgImage->onMouseMove = [this](QMouseEvent* event) { BgImageMouseMove(event); };
    BgImage->setPicture(readPicture(Edit5->text()));
    BgImage->move(layout().panelAt(Form2->Image1->geometry(), BgImage->size()));
}

void TForm1::redraw_next()
{
    delete NextImage.data();
    NextImage = newImage();
    NextImage->setObjectName(QStringLiteral("NextImage"));
    NextImage->setPicture(readPicture(Edit6->text()));
    const QPoint panel = BgImage ? BgImage->pos() : QPoint();
    NextImage->move(panel + layout().next);
    NextImage->setTransparentColour(PictureBox::TransparentColour::Fixed, qRgb(0, 0, 0));
    NextImage->setTransparent(true);
    NextImage->onMouseMove = [this](QMouseEvent* event) { NextImageMouseMove(event); };
    NextImage->onMouseDown = [this](QMouseEvent* event) { NextImageMouseDown(event); };
}

void TForm1::redraw_choice()
{
    QPointer<PictureBox>* images[3] = {&ChoiceImage1, &ChoiceImage2, &ChoiceImage3};
    const render::PanelLayout places = layout();
    const QPoint panel = BgImage ? BgImage->pos() : QPoint();
    QSize first;
    std::optional<render::PanelFont> font;
    // One picture for the three buttons, read once.
    const QImage picture = readPicture(Edit9->text());
    for (int k = 0; k < 3; ++k) {
        delete images[k]->data();
        PictureBox* image = newImage();
        *images[k] = image;
        image->setObjectName(QStringLiteral("ChoiceImage%1").arg(k + 1));
        image->setTransparentColour(PictureBox::TransparentColour::Fixed, qRgb(0, 0, 0));
        image->setTransparent(true);
        image->setPicture(picture);
        image->move(panel + places.choiceButton(k));
        if (k == 0)
            first = image->size();
        if (BgImage) {
            if (!font)  // a glyph sheet is read once, when the first text is drawn
                font = panelFont(Edit12, PlayerTextFont, PlayerTextColor);
            render::drawSampleChoiceText(BgImage->canvas(), *font, places, k, first);
        }
        image->onMouseMove = [this, image](QMouseEvent* event) { ChoiceImageMouseMove(image, event); };
        image->onMouseDown = [this, image](QMouseEvent* event) { ChoiceImageMouseDown(image, event); };
    }
}

void TForm1::redraw_text()
{
    if (!BgImage)
        return;
    render::drawSampleSpokenText(BgImage->canvas(), panelFont(Edit12, PlayerTextFont, PlayerTextColor), layout());
}

void TForm1::redraw_charname()
{
    if (!BgImage)
        return;
    render::drawSampleName(BgImage->canvas(), panelFont(Edit14, CharNameFont, CharNameColor), layout());
}

void TForm1::redraw_avatar()
{
    if (!BgImage)
        return;
    render::drawAvatar(BgImage->canvas(), readPicture(Edit3->text(), "bmp"), layout(), CheckBox4->isChecked());
}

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
    if (!namesFile(Edit5))
        return stop("Background image file does not exist!");
    if (CheckBox5->isChecked() && Edit14->text().isEmpty())
        return stop("Character name font not defined!");
    if (CheckBox1->isChecked() && !namesFile(Edit3))
        return stop("Avatar image file does not exist!");
    if (!namesFile(Edit6))
        return stop("Next image file does not exist!");
    if (Edit12->text().isEmpty())
        return stop("Player font is not defined!");

    runPreviewStep([this] {
        clearall();
        redraw_bgimage();
        redraw_next();
        if (CheckBox5->isChecked())
            redraw_charname();
        redraw_text();
        if (CheckBox1->isChecked())
            redraw_avatar();
    });
}

void TForm1::Button21Click()
{
    const auto stop = [this](const char* text) { ui::prompts().message(this, QString::fromLatin1(text)); };
    if (!namesFile(Edit5))
        return stop("Background image file does not exist!");
    if (!namesFile(Edit9))
        return stop("Choice image file does not exist!");
    if (Edit12->text().isEmpty())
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
    const QImage scene = ui::loadPicture(chosen, &error);
    if (scene.isNull()) {
        ui::prompts().error(this, error);
        return;
    }
    Form2->setScene(scene);
}

// ---------------------------------------------------------------- button states

void TForm1::showState(PictureBox* image, const QLineEdit* field)
{
    if (!image)
        return;
    const QString path = field->text();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    QString error;
    const QImage picture = ui::loadPicture(path, &error);
    if (picture.isNull()) {
        const QDateTime stamp = info.lastModified();
        const auto known = reportedBadPictures_.constFind(path);
        if (known == reportedBadPictures_.constEnd() || known.value() != stamp) {
            reportedBadPictures_.insert(path, stamp);
            ui::prompts().error(this, error);
        }
        return;
    }
    reportedBadPictures_.remove(path);
    image->setPicture(picture);
    Form2->fitToContent();
}

void TForm1::NextImageMouseMove(QMouseEvent*) { showState(NextImage, Edit7); }
void TForm1::NextImageMouseDown(QMouseEvent*) { showState(NextImage, Edit8); }
void TForm1::ChoiceImageMouseMove(PictureBox* image, QMouseEvent*) { showState(image, Edit10); }
void TForm1::ChoiceImageMouseDown(PictureBox* image, QMouseEvent*) { showState(image, Edit11); }
void TForm1::BgImageMouseMove(QMouseEvent*) { resetButtons(); }

void TForm1::resetButtons()
{
    if (namesFile(Edit6) && NextImage)
        showState(NextImage, Edit6);
    if (namesFile(Edit9) && ChoiceImage1 && ChoiceImage2 && ChoiceImage3) {
        showState(ChoiceImage1, Edit9);
        showState(ChoiceImage2, Edit9);
        showState(ChoiceImage3, Edit9);
    }
}

} // namespace vistrel
