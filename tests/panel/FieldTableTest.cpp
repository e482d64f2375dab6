// SPDX-License-Identifier: GPL-3.0-or-later
// The table of PanelConfig fields that the designer window works from: every row has its
// control, round-trips from a file into the window and back byte for byte, and a change to
// its control counts as a change of the design; the glossary in DEVELOPING.md follows it.
#include "PanelFixtures.h"

#include "core/PanelConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>

#include <climits>
#include <set>
#include <vector>

using fixtures::Designer;
using vistrel::TForm1;

// Lets a pointer to a row pass through QTest::addColumn and QFETCH. Rows are told apart by address
// in the tests below, so panelFields() has to give the same vector at every call.
Q_DECLARE_METATYPE(const core::PanelField*)

namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

// A configuration in which every field differs from its fresh value, each text and number
// different from every other.
core::PanelConfig sample(const QString& folder)
{
    core::PanelConfig c;
    int n = 0;
    for (const core::PanelField& f : core::panelFields()) {
        // Counts the rows from 1 and goes into the paths, font names and numbers, which keeps them
        // distinct; a value that lands in the wrong row is then noticed.
        ++n;
        switch (f.kind) {
        case core::FieldKind::Picture:
            // One name with a letter beyond ASCII: the file stays Windows-1252.
            c.*(f.text) = QDir(folder).filePath(QStringLiteral("%1_%2\u00e9.bmp").arg(n).arg(qt(f.key)))
                              .toStdString();
            break;
        case core::FieldKind::Font:
            // Covers both forms of a font value in turn: row 5 would get "DejaVu Sans#5bi", a font
            // name with size and style, and row 6 the path of "sheet6.bmp".
            c.*(f.text) = n % 2 ? "DejaVu Sans#" + std::to_string(n) + "bi"
                                : QDir(folder).filePath(QStringLiteral("sheet%1.bmp").arg(n)).toStdString();
            break;
        case core::FieldKind::Choice:
            c.*(f.text) = "Scan";
            break;
        case core::FieldKind::Number:
            // Odd rows are negative and even ones positive: row 3 gives -3007, row 4 gives 4007.
            // The sizes differ as well, so a lost sign cannot make two rows equal.
            c.*(f.number) = (n % 2 ? -1 : 1) * (1000 * n + 7);
            break;
        case core::FieldKind::Flag:
        case core::FieldKind::Placement:
            // A flag has only two values, so the opposite of the one in a default-constructed
            // configuration is the only one that differs.
            c.*(f.flag) = !(core::PanelConfig().*(f.flag));
            break;
        }
    }
    return c;
}

// The value the row's control shows, read from the control itself (not through the table).
QString shown(TForm1& form, const core::PanelField& f)
{
    // If no widget has that name the pointer is null, every cast below gives null too, and the
    // function ends at "no control", which fails the caller's comparison instead of crashing.
    QWidget* control = form.findChild<QWidget*>(QLatin1String(f.control));
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return QString::number(spin->value());
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentText();
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        auto* other = form.findChild<QRadioButton*>(QLatin1String(f.otherControl));
        // Exactly one of the pair must be on. Equal states give a text that can match neither "1"
        // nor "0", so a broken pair fails in any comparison with a flag's value.
        if (radio->isChecked() == other->isChecked())
            return QStringLiteral("both or neither");
        return radio->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (auto* tick = qobject_cast<QCheckBox*>(control))
        return tick->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QStringLiteral("no control");
}

// Changes the row's control as an author would.
void change(TForm1& form, const core::PanelField& f)
{
    QWidget* control = form.findChild<QWidget*>(QLatin1String(f.control));
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setFocus();
        // Moves the cursor to the end and drops any selection, so the key adds a letter and does
        // not replace the whole text. A real key press also sends the signals of typing, which
        // setText would not.
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_X);
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        // Needs room above the value. The numbers of sample() reach 33007 at most in a table of 33
        // rows, far from the upper end, where a step would change nothing.
        spin->stepUp();
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        // Swaps index 0 and 1, so it relies on a list of exactly two entries.
        list->setCurrentIndex(1 - list->currentIndex());
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        (radio->isChecked() ? form.findChild<QRadioButton*>(QLatin1String(f.otherControl)) : radio)->click();
    } else if (auto* tick = qobject_cast<QCheckBox*>(control)) {
        tick->click();
    }
}

QString labelOf(QWidget* field)
{
    // Goes from the label to the field, since a buddy is known only to its label. A field without
    // one gives an empty text.
    for (QLabel* label : field->window()->findChildren<QLabel*>())
        if (label->buddy() == field)
            return label->text();
    return {};
}

void rowPerField()
{
    QTest::addColumn<const core::PanelField*>("field");
    // The tag joins section, key and control, so a failure names its row. The data is the row's
    // address, not a copy.
    for (const core::PanelField& f : core::panelFields())
        QTest::addRow("%s %s (%s)", f.section, f.key, f.control) << &f;
}

// The glossary line of a row.
QString glossaryLine(const core::PanelField& f)
{
    QString control = QStringLiteral("`%1`").arg(QLatin1String(f.control));
    // Only rows with a second control, the radio pairs, name two controls in the first column.
    if (f.otherControl)
        control += QStringLiteral(" / `%1`").arg(QLatin1String(f.otherControl));
    const char* kind = "";
    switch (f.kind) {
    case core::FieldKind::Picture: kind = "picture path"; break;
    case core::FieldKind::Font: kind = "font"; break;
    case core::FieldKind::Choice: kind = "list"; break;
    case core::FieldKind::Number: kind = "number"; break;
    case core::FieldKind::Flag: kind = "tick box"; break;
    case core::FieldKind::Placement: kind = "radio pair"; break;
    }
    // A table row in Markdown has to stay on one line, hence the line breaks of a caption become
    // spaces. All six texts go in with a single arg call, so a "%1" inside one of them would not
    // be replaced in turn.
    return QStringLiteral("| %1 | \"%2\" | %3 | [%4] %5 | %6 |")
        .arg(control, QString::fromLatin1(f.caption).replace(QLatin1Char('\n'), QLatin1Char(' ')),
             QLatin1String(kind), QLatin1String(f.section), QLatin1String(f.key), QString::fromUtf8(f.meaning));
}

} // namespace

class FieldTableTest : public QObject {
    Q_OBJECT
private slots:
    void oneRowForEachOfTheThirtyThreeValues()
    {
        const std::vector<core::PanelField>& fields = core::panelFields();
        QCOMPARE(int(fields.size()), 33);
        std::set<std::string> controls, keys;
        for (const core::PanelField& f : fields) {
            // The pointers to members are null where they do not apply. Code that works on a row
            // picks the first one set, so a row with two or none would be read wrongly.
            const int members = (f.text ? 1 : 0) + (f.number ? 1 : 0) + (f.flag ? 1 : 0);
            QVERIFY2(members == 1, f.key);
            QVERIFY2(controls.insert(f.control).second, f.control);
            // Section and key are compared in lower case: two keys that differ only in capitals
            // count as a duplicate.
            QVERIFY2(keys.insert(QStringLiteral("%1/%2").arg(QLatin1String(f.section), QLatin1String(f.key))
                                     .toLower().toStdString())
                         .second,
                     f.key);
            QVERIFY2(QByteArray(f.meaning).size() > 5, f.key);
        }
        // Every member of PanelConfig is in the table: a configuration that differs from the
        // fresh one in a row alone is unequal to it, and only that row says so.
        const core::PanelConfig fresh;
        const core::PanelConfig all = sample(QStringLiteral("/s"));
        for (const core::PanelField& f : fields) {
            core::PanelConfig one = fresh;
            if (f.text)
                one.*(f.text) = all.*(f.text);
            else if (f.number)
                one.*(f.number) = all.*(f.number);
            else
                one.*(f.flag) = all.*(f.flag);
            QVERIFY2(one != fresh, f.key);
            // Also finds two rows that point to the same member: changing it for one would make
            // the other differ as well, and same() would be false for a row where true is
            // expected.
            for (const core::PanelField& g : fields)
                QCOMPARE(g.same(one, fresh), &g != &f);
        }
    }

    void everyRowHasItsControlAndCaption_data() { rowPerField(); }
    void everyRowHasItsControlAndCaption()
    {
        QFETCH(const core::PanelField*, field);
        Designer d;
        QWidget* control = d.form->controlOf(*field);
        QVERIFY(control);
        QCOMPARE(control->objectName(), QLatin1String(field->control));
        const QString caption = QString::fromLatin1(field->caption);
        // Tick boxes and radio buttons carry their caption themselves; for other controls it
        // stands in the label whose buddy they are.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            QCOMPARE(button->text(), caption);
        else
            QCOMPARE(labelOf(control), caption);
        if (field->otherControl)
            QVERIFY(d.form->findChild<QRadioButton*>(QLatin1String(field->otherControl)));
    }

    void everyRowRoundTripsByteForByte_data() { rowPerField(); }
    void everyRowRoundTripsByteForByte()
    {
        QFETCH(const core::PanelField*, field);
        Designer d;
        // Only the row under test is changed from here on. A number changes both sign and size:
        // -3007 becomes 9021, and 4007 becomes -12021.
        core::PanelConfig varied = sample(d.dir.path());
        // This row with a value of its own as well (the other way round for a flag), so that
        // no row passes by standing in for another.
        if (field->kind == core::FieldKind::Choice)
            varied.*(field->text) = "Click";
        else if (field->text)
            varied.*(field->text) += "2";
        else if (field->number)
            varied.*(field->number) = -(varied.*(field->number)) * 3;
        else
            varied.*(field->flag) = !(varied.*(field->flag));
        // Every row runs through two configurations, and a number row through four, with the two
        // ends of the range added below.
        std::vector<core::PanelConfig> cases{sample(d.dir.path()), varied};
        if (field->number) {
            // The ends of the range, which a spin field shows in full as well.
            for (const std::int32_t end : {INT_MIN, INT_MAX}) {
                cases.push_back(varied);
                cases.back().*(field->number) = end;
            }
        }
        for (const core::PanelConfig& c : cases) {
            const QString written = d.path(QStringLiteral("sample.ini"));
            // The name is used again for each case, so the old file goes first and the bytes
            // compared come from this save alone.
            QFile::remove(written);
            core::save_config(c, written.toStdString());

            d.form->load_config(written);
            QCOMPARE(shown(*d.form, *field), qt(field->valueText(c)));
            // Filling the controls from a file must not count as an edit, although it changes
            // their values.
            QVERIFY(!d.form->configChanged());
            const QString again = d.path(QStringLiteral("again.ini"));
            QFile::remove(again);
            d.form->save_config(again);
            QCOMPARE(fixtures::readFile(again), fixtures::readFile(written));
            // Equal bytes would not be enough: a field that the writer leaves out would be missing
            // from both files alike. Reading the file back and comparing it with c shows such a
            // loss.
            QVERIFY(core::load_config(again.toStdString()) == c);
        }
    }

    void changingEachRowMarksTheDesignChanged_data() { rowPerField(); }
    void changingEachRowMarksTheDesignChanged()
    {
        QFETCH(const core::PanelField*, field);
        Designer d;
        d.form->show();
        // change() sets the focus and types into line edits, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(d.form.get()));
        const core::PanelConfig c = sample(d.dir.path());
        const QString file = d.path(QStringLiteral("sample.ini"));
        core::save_config(c, file.toStdString());
        d.form->load_config(file);
        QVERIFY(!d.form->configChanged());

        const QString before = shown(*d.form, *field);
        change(*d.form, *field);
        // Checked before configChanged(), so that a control that did not react is not mistaken for
        // a change that went unnoticed.
        QVERIFY2(shown(*d.form, *field) != before, qPrintable(before));
        QVERIFY(d.form->configChanged());
        // Only this row differs from what was loaded.
        const core::PanelConfig now = d.form->currentConfig();
        // Works in both directions: the changed row must differ, and all the others must be the
        // same as in the loaded configuration.
        for (const core::PanelField& g : core::panelFields())
            QVERIFY2(g.same(now, c) == (&g != field), g.control);

        // Saving makes it unchanged again.
        d.form->save_config(d.path(QStringLiteral("saved.ini")));
        QVERIFY(!d.form->configChanged());
    }

    void glossaryFollowsTheTable()
    {
        // readFile gives empty bytes if the file cannot be opened; the heading is then not found
        // and the test fails at the check of start.
        const QByteArray developing = fixtures::readFile(QStringLiteral(KIT_SOURCE_DIR "/DEVELOPING.md"));
        const QString text = QString::fromUtf8(developing);
        const QString heading = QStringLiteral("## Glossary of Vistrel's controls\n");
        const int start = text.indexOf(heading);
        QVERIFY(start >= 0);
        const int end = text.indexOf(QStringLiteral("\n## "), start + heading.size());
        QVERIFY(end > start);
        // end is the line break before the next heading, so end + 1 is its first "#". This ties
        // the glossary to its place: another section put in between fails here.
        QVERIFY(text.mid(end + 1).startsWith(QStringLiteral("## Files the kit reads and writes\n")));
        const QStringList lines = text.mid(start, end - start).split(QLatin1Char('\n'));
        QStringList missing;
        // Each row must match one whole line exactly, spaces included. The order of the lines is
        // not looked at, and all missing ones are gathered before the test fails, ready to be
        // copied from the output.
        for (const core::PanelField& f : core::panelFields())
            if (!lines.contains(glossaryLine(f))) {
                missing << glossaryLine(f);
                qWarning().noquote() << "missing:" << glossaryLine(f);
            }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("lines missing from the glossary:\n") +
                                               missing.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(FieldTableTest)
#include "FieldTableTest.moc"
