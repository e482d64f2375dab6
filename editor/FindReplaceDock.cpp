// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FindReplaceDock.h"

#include "core/DialogFile.h"
#include "core/References.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "editor/TextChangesQuestion.h"
#include "ui/Commands.h"
#include "ui/Prompts.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace convoria {

namespace {

// Shows the search fields and the list of hits in a dock, and runs the replacements. Changes to
// the search fields or the tree start a zero-length timer, whose refresh() reads the fields, calls
// findAll and hands the hits to HitListModel; HitDelegate then paints them with the found part
// marked. Both replace commands refresh first, so that they work on hits of the present tree and
// fields, and then share replace(), which asks about warnings before it writes. The rows point at
// nodes of the tree and keep no text of their own, which is why the list is searched again after
// changes.
constexpr int kHitStartRole = Qt::UserRole + 1;
constexpr int kHitLengthRole = Qt::UserRole + 2;

// The text column: the node's text with the hit on a marked background, the start cut off
// when the hit lies far into the text.
class HitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 2) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // The style draws the background, selection and focus with an empty text; the text itself,
        // kept above, is then painted over it in three pieces.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // The margin lines the hand-painted text up with the text that the style draws in the
        // other columns.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
        const qsizetype start = index.data(kHitStartRole).toLongLong();
        const qsizetype length = index.data(kHitLengthRole).toLongLong();
        const bool selected = opt.state & QStyle::State_Selected;
        const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QFontMetrics metrics(opt.font);
        painter->save();
        // The marked part is as wide as the hit, however narrow the column, so clipping keeps a
        // long hit inside its cell.
        painter->setClipRect(area);
        painter->setPen(ink);
        int x = area.left();
        const int y = area.top();
        const int h = area.height();
        // The hit stays in sight: what comes before it takes at most a third of the column.
        const QString before = metrics.elidedText(text.left(start), Qt::ElideLeft, area.width() / 3);
        // The text before the hit is shortened at its left end, so the words next to the hit
        // remain: in a 300 pixel column it gets at most 100 pixels.
        const QString hit = text.mid(start, length), after = text.mid(start + length);
        painter->drawText(QRect(x, y, area.right() - x, h), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, before);
        // Measures the shortened text, not the full one, so that the hit follows it without a gap.
        x += metrics.horizontalAdvance(before);
        const int hitWidth = metrics.horizontalAdvance(hit);
        painter->fillRect(QRect(x, y + 1, hitWidth, h - 2), QColor(0xFF, 0xD5, 0x4F));
        // The marker has a fixed light colour, so its text is black even in a selected row or a
        // dark palette; the row's own ink returns for the rest.
        painter->setPen(Qt::black);
        painter->drawText(QRect(x, y, hitWidth + 1, h), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, hit);
        x += hitWidth;
        painter->setPen(ink);
        // A wide hit can push x past the right edge; the width then becomes 0 instead of negative.
        painter->drawText(QRect(x, y, qMax(0, area.right() - x), h), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          after);
        painter->restore();
    }
};

} // namespace

// The rows of the panel: dialog, node (tree index), text.
class HitListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces all rows by a model reset, which makes the views drop their current row; refresh()
    // therefore notes the row beforehand and sets it again.
    void setHits(std::vector<FindHit> hits)
    {
        beginResetModel();
        hits_ = std::move(hits);
        endResetModel();
    }
    const std::vector<FindHit>& hits() const { return hits_; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A table has no child rows, so any valid parent reports none; otherwise the tree view
        // would find the whole list again under each row.
        return parent.isValid() ? 0 : static_cast<int>(hits_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const FindHit& h = hits_[static_cast<std::size_t>(index.row())];
        if (role == kHitStartRole)
            return static_cast<qlonglong>(h.start);
        if (role == kHitLengthRole)
            return static_cast<qlonglong>(h.length);
        // The tooltip gives the same full text as the cell, so a text cut off by the column can
        // still be read.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)
            return {};
        switch (index.column()) {
        case 0:
            // A hit outside any dialog leaves the cell empty.
            return h.dialog > 0 ? QStringLiteral("Dialog%1").arg(h.dialog) : QString();
        case 1:
            return QString::number(h.index);
        default: {
            // Reads the node at each call instead of a copy, so a row must not be asked for its
            // text after its node is gone.
            const std::string_view t = h.node->text();
            return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
        }
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Dialog", "Node", "Text"};
        return section >= 0 && section < 3 ? QString::fromLatin1(names[section]) : QVariant();
    }

private:
    std::vector<FindHit> hits_;
};

// Builds the widgets, connects them and searches once. The document is kept by reference and its
// model by pointer, so both must outlive the panel.
FindReplaceDock::FindReplaceDock(ConversationDocument& document, QWidget* parent)
    : QDockWidget(QStringLiteral("Find and replace"), parent), document_(document), tree_(document.model())
{
    // QMainWindow::saveState and restoreState recognise a dock by its object name.
    setObjectName(QStringLiteral("FindReplaceDock"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    auto* form = new QFormLayout;
    FindEdit = new QLineEdit(body);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setClearButtonEnabled(true);
    ReplaceEdit = new QLineEdit(body);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    ScopeBox = new QComboBox(body);
    ScopeBox->setObjectName(QStringLiteral("ScopeBox"));
    // The entries must stay in the order of FindOptions::Scope, because options() casts the
    // current index to it.
    ScopeBox->addItems({QStringLiteral("Spoken texts"), QStringLiteral("Choice texts"), QStringLiteral("Actions"),
                        QStringLiteral("All nodes")});
    form->addRow(QStringLiteral("Fi&nd:"), FindEdit);
    form->addRow(QStringLiteral("Replace &with:"), ReplaceEdit);
    form->addRow(QStringLiteral("&In:"), ScopeBox);
    layout->addLayout(form);
    // Two columns, so that the panel is no wider than the problems panel on a small screen.
    auto* boxes = new QGridLayout;
    RegexBox = new QCheckBox(QStringLiteral("Regular e&xpression"), body);
    RegexBox->setObjectName(QStringLiteral("RegexBox"));
    CaseBox = new QCheckBox(QStringLiteral("Match &case"), body);
    CaseBox->setObjectName(QStringLiteral("CaseBox"));
    WholeWordsBox = new QCheckBox(QStringLiteral("Wh&ole words"), body);
    WholeWordsBox->setObjectName(QStringLiteral("WholeWordsBox"));
    boxes->addWidget(RegexBox, 0, 0);
    boxes->addWidget(CaseBox, 0, 1);
    boxes->addWidget(WholeWordsBox, 1, 0);
    boxes->setColumnStretch(2, 1);
    layout->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    ReplaceButton = new QPushButton(QStringLiteral("&Replace"), body);
    ReplaceButton->setObjectName(QStringLiteral("ReplaceButton"));
    ReplaceAllButton = new QPushButton(QStringLiteral("Replace a&ll"), body);
    ReplaceAllButton->setObjectName(QStringLiteral("ReplaceAllButton"));
    buttons->addWidget(ReplaceButton);
    buttons->addWidget(ReplaceAllButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    HitSummary = new QLabel(body);
    HitSummary->setObjectName(QStringLiteral("HitSummary"));
    HitSummary->setWordWrap(true);
    layout->addWidget(HitSummary);
    list_ = new HitListModel(this);
    HitList = new QTreeView(body);
    HitList->setObjectName(QStringLiteral("HitList"));
    HitList->setAccessibleName(QStringLiteral("Hits"));
    HitList->setModel(list_);
    // A view does not take ownership of its delegate, so the list is also made its parent.
    HitList->setItemDelegate(new HitDelegate(HitList));
    HitList->setRootIsDecorated(false);
    HitList->setItemsExpandable(false);
    // Lets the view take the height of one row for all, which keeps long hit lists quick.
    HitList->setUniformRowHeights(true);
    HitList->setSelectionBehavior(QAbstractItemView::SelectRows);
    HitList->setSelectionMode(QAbstractItemView::SingleSelection);
    HitList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HitList->setAllColumnsShowFocus(true);
    HitList->header()->setStretchLastSection(true);
    // Measured on sample texts in the panel's font, so the first two columns have room for
    // four-digit numbers; the text column stretches over the rest.
    HitList->setColumnWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("Dialog0000 ")));
    HitList->setColumnWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("Node 0000")));
    HitSummary->setBuddy(HitList);
    layout->addWidget(HitList, 1);
    setWidget(body);

    // Fires once when control is back in the event loop. Starting it again while it waits only
    // restarts it, so a command that changes fifty nodes leads to one search, not fifty.
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, [this] { refresh(); });
    // ReplaceEdit has no such connection: its text does not affect the hits and is read when a
    // replacement runs.
    connect(FindEdit, &QLineEdit::textChanged, this, &FindReplaceDock::scheduleRefresh);
    connect(RegexBox, &QCheckBox::toggled, this, &FindReplaceDock::scheduleRefresh);
    connect(CaseBox, &QCheckBox::toggled, this, &FindReplaceDock::scheduleRefresh);
    connect(WholeWordsBox, &QCheckBox::toggled, this, &FindReplaceDock::scheduleRefresh);
    connect(ScopeBox, &QComboBox::currentIndexChanged, this, &FindReplaceDock::scheduleRefresh);
    // After every change of the tree, once the command has run to its end.
    connect(tree_, &QAbstractItemModel::rowsInserted, this, &FindReplaceDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::rowsRemoved, this, &FindReplaceDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::rowsMoved, this, &FindReplaceDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::dataChanged, this, &FindReplaceDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::layoutChanged, this, &FindReplaceDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::modelReset, this, &FindReplaceDock::scheduleRefresh);
    // Makes up for the changes that scheduleRefresh() ignored while the panel was hidden.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            scheduleRefresh();
    });
    // A row number is also the position in hits(), since the model shows them unsorted. The signal
    // carries the node's tree index, not the row.
    connect(HitList, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit hitActivated(list_->hits()[static_cast<std::size_t>(index.row())].index);
    });
    connect(ReplaceButton, &QPushButton::clicked, this, [this] { ui::runCommand(this, [this] { replaceSelected(); }); });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { ui::runCommand(this, [this] { replaceAll(); }); });
    // Searches at once, because the timer of the last keystroke may not have fired yet, and then
    // goes to the first hit.
    connect(FindEdit, &QLineEdit::returnPressed, this, [this] {
        refresh();
        if (!list_->hits().empty()) {
            HitList->setCurrentIndex(list_->index(0, 0));
            emit hitActivated(list_->hits().front().index);
        }
    });
    // Gives the summary and the buttons their first state; with an empty search both buttons are
    // disabled.
    refresh();
}

QSize FindReplaceDock::sizeHint() const
{
    const QSize hint = QDockWidget::sizeHint();
    // Asks for a width of at least 60 letters x, so that the text column has room beside the other
    // two.
    return {qMax(hint.width(), fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60), hint.height()};
}

FindOptions FindReplaceDock::options() const
{
    FindOptions o;
    o.pattern = FindEdit->text();
    o.regularExpression = RegexBox->isChecked();
    o.matchCase = CaseBox->isChecked();
    o.wholeWords = WholeWordsBox->isChecked();
    o.scope = static_cast<FindOptions::Scope>(ScopeBox->currentIndex());
    return o;
}

const std::vector<FindHit>& FindReplaceDock::hits() const { return list_->hits(); }

void FindReplaceDock::scheduleRefresh()
{
    // A hidden panel does not search, which spares the work on each edit of the tree.
    if (!isHidden())
        pending_->start();
}

void FindReplaceDock::refresh()
{
    // A direct call makes a waiting search needless, so the timer is stopped.
    pending_->stop();
    const FindOptions o = options();
    // Must be read before setHits() resets the model; it is -1 when no row is current.
    const int row = HitList->currentIndex().row();
    // findAll would return no hits for a bad expression, which would read as "No hits."; the check
    // here shows the error text instead.
    if (!o.pattern.isEmpty() && o.regularExpression) {
        const QRegularExpression expression = findExpression(o);
        if (!expression.isValid()) {
            list_->setHits({});
            HitSummary->setText(QStringLiteral("The regular expression is not valid: %1.").arg(expression.errorString()));
            ReplaceButton->setEnabled(false);
            ReplaceAllButton->setEnabled(false);
            return;
        }
    }
    std::vector<FindHit> hits = findAll(document_.tree(), o);
    // Counted before the vector is moved into the model, as n is still needed below.
    const int n = static_cast<int>(hits.size());
    HitSummary->setText(o.pattern.isEmpty() ? QString()
                        : n == 0            ? QStringLiteral("No hits.")
                        : n == 1            ? QStringLiteral("1 hit:")
                                            : QStringLiteral("%1 hits:").arg(n));
    list_->setHits(std::move(hits));
    // Keeps the row number, not the hit. Once a replaced hit no longer matches, the next one moves
    // up into its row, so pressing Replace again goes on through the list. After the last of 10
    // hits (row 9) 9 remain, and min(9, 8) selects row 8.
    if (row >= 0 && n > 0)
        HitList->setCurrentIndex(list_->index(std::min(row, n - 1), 0));
    ReplaceButton->setEnabled(n > 0);
    ReplaceAllButton->setEnabled(n > 0);
}

// Replaces the hit in the current row. The refresh keeps the row number, so if the hits have
// changed since the list was drawn, the row may hold another hit than the one seen.
bool FindReplaceDock::replaceSelected()
{
    refresh();
    const int row = HitList->currentIndex().row();
    // Without a current row the number is -1, and the author is asked to select a hit.
    if (row < 0 || row >= static_cast<int>(list_->hits().size())) {
        ui::prompts().message(this, QStringLiteral("Select the hit you want to replace!"));
        return false;
    }
    const FindHit hit = list_->hits()[static_cast<std::size_t>(row)];
    return replace({hit}, EditStep::name(QStringLiteral("Replace"), hit.node->text()));
}

bool FindReplaceDock::replaceAll()
{
    // Takes in text typed just before the click, whose timer may still be waiting.
    refresh();
    if (list_->hits().empty())
        return false;
    return replace(list_->hits(), QStringLiteral("Replace all \"%1\"").arg(FindEdit->text()));
}

bool FindReplaceDock::replace(const std::vector<FindHit>& hits, const QString& name)
{
    // hits may be the list's own vector, as replaceAll() passes it, and refresh() replaces that
    // one. It is therefore read only here, while texts holds all that the later steps need.
    const std::vector<ReplacedText> texts = replacedTexts(document_.tree(), hits, options(), ReplaceEdit->text());
    const std::vector<ReplaceWarning> warnings = replaceWarnings(texts);
    if (!warnings.empty()) {
        std::vector<TextChangeLine> listed;
        // The question shows three texts at most but gets the full count: with 5 warnings it is
        // given 5 and three lines.
        for (std::size_t i = 0; i < warnings.size() && i < 3; ++i)
            listed.push_back({warnings[i].index, warnings[i].dialog, warnings[i].text, warnings[i].shortened,
                              warnings[i].replaced});
        const QString text =
            textChangesQuestion(static_cast<int>(warnings.size()), listed, QStringLiteral("Replace anyway?"));
        // Nothing has been written at this point, so a refusal leaves the tree as it was.
        if (!ui::prompts().confirm(this, text, ui::Answer::No))
            return false;
    }
    const bool changed = applyReplacement(document_, texts, name) > 0;
    // Brings the list up to date before returning and stops the timer that the model's signals may
    // have started.
    refresh();
    return changed;
}

} // namespace convoria
