// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PPlace.h"

#include "editor/ConversationDocument.h"
#include "editor/SpinEdit.h"
#include "ui/Commands.h"
#include "ui/Prompts.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace convoria {

// The placement list: one row per choice node, columns "Choice", "Item" and "Text", and the
// decision the choice belongs to, so that choices of the same number tell apart.
class PlacementListModel : public QAbstractTableModel {
public:
    // Keeps only a reference, so the tree object must outlive the model.
    PlacementListModel(const core::DialogTree& tree, QObject* parent) : QAbstractTableModel(parent), tree_(tree) {}

    // Replaces all rows in a model reset, which makes the view drop its selection and old indexes.
    // After a refresh no choice is selected until the user picks one.
    void setRows(std::vector<core::PlacementRow> rows)
    {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<core::PlacementRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no rows below a cell, so a valid parent answers 0, as in columnCount.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
            return {};
        const core::PlacementRow& row = rows_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0:
            return QString::fromStdString(row.choice);
        case 1:
            return QString::number(row.item);
        case 2:
            return QString::fromStdString(row.text);
        default: {
            // The decision is not part of the row but is looked up in the tree on each request.
            // The item number must therefore still fit the tree, which is why the rows are
            // refilled when the tree changes. A number without a node, or a node without a parent,
            // leaves the cell empty.
            const core::DialogNode* choice = tree_.nodeAt(row.item);
            const core::DialogNode* decision = choice ? choice->parent() : nullptr;
            return decision ? QString::fromStdString(std::string(decision->text())) : QString();
        }
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Choice", "Item", "Text", "Decision"};
        return section >= 0 && section < 4 ? QString::fromLatin1(names[section]) : QVariant();
    }

private:
    const core::DialogTree& tree_;
    std::vector<core::PlacementRow> rows_;
};

TForm2::TForm2(ConversationDocument& document, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , document_(document)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Place dialog / decision"));
    setModal(true);

    RadioButton1 = new QRadioButton(QStringLiteral("Add new item at the end"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    // Radio buttons with the same parent exclude each other, so from here on exactly one of the
    // three is checked, and Button1Click relies on that.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Add item into choice"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // The dialog owns the model; the view below only uses it.
    list_ = new PlacementListModel(document_.tree(), this);
    ListView1 = new QTableView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setAccessibleName(QStringLiteral("Choices"));
    ListView1->setModel(list_);
    ListView1->setShowGrid(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->verticalHeader()->hide();
    // Row height follows the font, with 4 pixels to spare, so larger fonts are not clipped.
    ListView1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->setColumnWidth(0, 45);
    ListView1->setColumnWidth(1, 40);
    ListView1->setColumnWidth(2, 128);
    ListView1->setColumnWidth(3, 64);
    RadioButton3 = new QRadioButton(QStringLiteral("Add before dialog number"), this);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    SpinEdit1 = new SpinEdit(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setAccessibleName(RadioButton3->text());
    SpinEdit1->setBounds(0, 0);
    SpinEdit1->setValue(0);
    Button1 = new QPushButton(QStringLiteral("Add"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* g = new QGridLayout(this);
    g->addWidget(RadioButton1, 0, 0, 1, 2);
    g->addWidget(RadioButton2, 1, 0, 1, 2);
    g->addWidget(ListView1, 2, 0, 1, 2);
    g->addWidget(RadioButton3, 3, 0);
    g->addWidget(SpinEdit1, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    g->addLayout(buttons, 4, 0, 1, 2);
    // Only the list's row stretches, so room gained from a larger window goes to the list.
    g->setRowStretch(2, 1);
    g->setContentsMargins(8, 8, 8, 8);
    // The stored client size; wider or taller only where the texts need more room.
    ensurePolished();
    // Taken after the layout is filled and the style applied, since both decide the size. A need
    // of 260 by 230, for example, gives a window of 260 by 246.
    const QSize need = minimumSizeHint();
    setFixedSize(qMax(246, need.width()), qMax(246, need.height()));

    connect(Button1, &QPushButton::clicked, this, ui::command(this, &TForm2::Button1Click));
    connect(Button2, &QPushButton::clicked, this, ui::command(this, &TForm2::Button2Click));
    refreshchoices();
    connect(&document_, &ConversationDocument::replaced, this, &TForm2::refreshchoices);
}

TForm2::~TForm2() = default;

const std::vector<core::PlacementRow>& TForm2::rows() const { return list_->rows(); }

void TForm2::refreshchoices() { list_->setRows(core::placementRows(document_.tree())); }

// Refreshes even though replaced is connected, because edits within the same tree also move
// choices and change their item numbers. Returns exec's result: Accepted once something was
// placed, Rejected on Cancel.
int TForm2::showModal()
{
    refreshchoices();
    return exec();
}

// Each branch checks its input before it touches the tree; a missing selection or unknown dialog
// number shows a message and leaves the window open for another try. The step object lives to the
// end of the function and so spans the adding, moving and renumbering.
void TForm2::Button1Click()
{
    const bool dialog = document_.addMode() == QLatin1String("dialog");
    // The dialog and its placement are one step.
    EditStep step(document_, dialog ? QStringLiteral("Add dialog") : QStringLiteral("Add decision"));
    auto add = [&](core::DialogNode* sibling, core::DialogNode* intoParent) {
        return document_.addPending(sibling, intoParent);
    };
    core::DialogTree& tree = document_.tree();

    if (RadioButton1->isChecked()) {
        // With neither a sibling nor a parent the new node goes to the end; the third branch
        // builds on this too.
        add(nullptr, nullptr);
        accept();
        return;
    }
    if (RadioButton2->isChecked()) {
        // Single selection of whole rows, so this holds at most one index.
        const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
        if (selected.isEmpty()) {
            ui::prompts().message(this, QStringLiteral("Please select a choice first!"));
            return;
        }
        // The view shows the model directly, with no sorting in between, so the view's row is also
        // the index into rows().
        const int item = list_->rows()[static_cast<std::size_t>(selected.first().row())].item;
        // Worked out before anything is added, while the item number from the list still matches
        // the tree.
        const core::PlacementTarget target = core::placementTarget(tree, item);
        // The order matters: the keeper is taken from the tree as it was, then the node goes in,
        // the list is refreshed, and only then can finishKeeping work with the new numbers.
        core::ReferenceKeeper keeper = document_.keepReferences();
        add(target.sibling, target.intoParent);
        tree.refreshlist();
        document_.finishKeeping(keeper);
        accept();
        return;
    }
    if (RadioButton3->isChecked()) {
        const int n = SpinEdit1->value();
        // -1 means that no dialog has this number.
        if (core::dlgnumber(tree, n) == -1) {
            ui::prompts().message(this, QStringLiteral("Dialog %1 does not exist!").arg(n));
            return;
        }
        core::ReferenceKeeper keeper = document_.keepReferences();
        // The new node is first added at the end and then moved before dialog n. The move takes
        // whatever stands last, so without the check a failed add would shift an existing node.
        if (add(nullptr, nullptr))
            core::moveLastBeforeDialog(tree, n);
        tree.refreshlist();
        document_.finishKeeping(keeper);
        accept();
    }
}

void TForm2::Button2Click() { reject(); }

} // namespace convoria
