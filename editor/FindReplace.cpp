// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/FindReplace.h"

#include "core/Cp1252.h"
#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/References.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"

#include <algorithm>

namespace convoria {

namespace {

// Searches a dialog tree for text, works out what replacing the hits would give, and writes the
// result. findAll turns matches into hits, each a node pointer with a UTF-16 position in that
// node's whole text. replacedTexts builds complete new texts from those hits and leaves the tree
// alone, replaceWarnings compares them with the texts still in the nodes, and applyReplacement
// writes them as one edit step. Hits and new texts describe the tree as it was searched, so it
// must not change between these calls, and the warnings must be asked for before the write.
constexpr std::string_view kTextPrefix = "Text = ";

// Where in node's text the scope searches (a byte offset), or npos when it does not.
std::size_t searchedFrom(const core::DialogNode* node, FindOptions::Scope scope)
{
    // This test stands before the scopes, so AllNodes too leaves out the nodes it rejects.
    const std::string_view t = node->text();
    if (!core::grammar::isUpdatableByClick(t))
        return std::string_view::npos;
    const bool textNode = core::grammar::startsWith(t, kTextPrefix);
    const core::DialogNode* parent = node->parent();
    switch (scope) {
    case FindOptions::Scope::SpokenTexts:
        // Spoken and choice texts look alike and differ only in their parent. "Text = Hello" under
        // a dialog is searched from byte 7, the H.
        return textNode && parent && core::grammar::isDialog(parent->text()) ? kTextPrefix.size() : std::string_view::npos;
    case FindOptions::Scope::ChoiceTexts:
        return textNode && parent && core::grammar::isChoice(parent->text()) ? kTextPrefix.size() : std::string_view::npos;
    case FindOptions::Scope::Actions:
        return core::grammar::isAction(t) ? 0 : std::string_view::npos;
    case FindOptions::Scope::AllNodes:
        return textNode ? kTextPrefix.size() : 0;
    }
    // Reached only when scope holds none of the enumerators, such as a -1 cast from a combo box
    // without a current entry.
    return std::string_view::npos;
}

// Characters of text that Windows-1252 cannot hold.
std::size_t unstorableCount(std::string_view text)
{
    const std::string stored = core::utf8ToCp1252(text);
    std::size_t n = 0;
    for (const char c : stored)
        n += c == '?';
    for (const char c : text)
        n -= c == '?';
    return n;
}

QString qtText(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }

} // namespace

QRegularExpression findExpression(const FindOptions& options)
{
    QString pattern = options.regularExpression ? options.pattern : QRegularExpression::escape(options.pattern);
    // The group holds alternatives together: "cat|dog" becomes \b(?:cat|dog)\b, where without it
    // each \b would bind to one word only. It does not capture, so the author's group numbers stay
    // the same.
    if (options.wholeWords)
        pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
    // Makes \b and \w follow Unicode, so that accented letters count as parts of a word.
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (!options.matchCase)
        flags |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression expression(pattern, flags);
    expression.optimize();
    return expression;
}

std::vector<FindHit> findAll(const core::DialogTree& tree, const FindOptions& options)
{
    std::vector<FindHit> hits;
    if (options.pattern.isEmpty())
        return hits;
    const QRegularExpression expression = findExpression(options);
    if (!expression.isValid())
        return hits;
    // A plain search for ASCII first looks for its bytes (in either case when the case does not
    // matter), which most nodes lack, before the expression runs on the node's text.
    const std::string needle = options.pattern.toStdString();
    // Whole words do not matter here: a node that passes the byte search still has to match the
    // expression.
    const bool plainBytes = !options.regularExpression && core::isAscii(needle);
    const auto sameByte = [matchCase = options.matchCase](char a, char b) {
        if (matchCase)
            return a == b;
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(a) == lower(b);
    };
    // Counts skipped nodes as well, since continue still runs the loop's ++i; otherwise the index
    // would no longer name the node's place in the tree.
    int i = 0;
    for (const core::DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder(), ++i) {
        const std::size_t from = searchedFrom(n, options.scope);
        if (from == std::string_view::npos)
            continue;
        const std::string_view t = n->text();
        // Starts after the prefix, so that a search for "text" does not let every "Text = " node
        // through.
        if (plainBytes && std::search(t.begin() + static_cast<std::ptrdiff_t>(from), t.end(), needle.begin(),
                                      needle.end(), sameByte) == t.end())
            continue;
        const QString text = qtText(t);
        const qsizetype start = static_cast<qsizetype>(from);  // the prefixes are ASCII
        std::int64_t dialog = -1;
        // Matching runs on the whole text from an offset, so positions count from the node's first
        // character: "ell" in "Text = Hello" gives start 8, length 3.
        for (QRegularExpressionMatchIterator it = expression.globalMatch(text, start); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() == 0)
                continue;
            // Looked up at the node's first hit and reused for its others.
            if (dialog < 0)
                dialog = core::owningDialogNumber(n);
            hits.push_back({n, i, dialog, m.capturedStart(), m.capturedLength()});
        }
    }
    return hits;
}

std::vector<ReplacedText> replacedTexts(const core::DialogTree& tree, const std::vector<FindHit>& hits,
                                        const FindOptions& options, const QString& replacement)
{
    std::vector<ReplacedText> out;
    const QRegularExpression expression = findExpression(options);
    std::size_t h = 0;
    // Each pass takes one node and its run of adjacent hits. Were a node's hits scattered, it
    // would get several entries, each made from the old text, and the last one written would undo
    // the others.
    while (h < hits.size()) {
        const core::DialogNode* node = hits[h].node;
        const QString text = qtText(node->text());
        QString result;
        // End of the last replaced hit in the old text. For "Text = aXbX" with hits at 8 and 10,
        // the pieces kept are "Text = a" and "b".
        qsizetype last = 0;
        for (; h < hits.size() && hits[h].node == node; ++h) {
            const FindHit& hit = hits[h];
            // Passes over a hit that overlaps the one before or reaches past the end of the text.
            if (hit.start < last || hit.start + hit.length > text.size())
                continue;
            result += text.mid(last, hit.start - last);
            if (options.regularExpression) {
                // The replacement with the match's groups, as QString::replace would make it.
                const QRegularExpressionMatch m = expression.match(text, hit.start, QRegularExpression::NormalMatch,
                                                                  QRegularExpression::AnchorAtOffsetMatchOption);
                QString piece = m.hasMatch() ? m.captured(0) : text.mid(hit.start, hit.length);
                // Fills in the groups: (\w+)=(\w+) with the replacement \2=\1 turns "a=b" into
                // "b=a".
                piece.replace(expression, replacement);
                result += piece;
            } else {
                // Taken literally, so a \1 in a plain replacement stays as typed.
                result += replacement;
            }
            last = hit.start + hit.length;
        }
        result += text.mid(last);
        // The hits hold const nodes; going through the tree index yields the same node in a form
        // that can be changed.
        core::DialogNode* mutableNode = tree.nodeAt(tree.treeIndexOf(node));
        out.push_back({mutableNode, tree.treeIndexOf(node), core::owningDialogNumber(node), result.toStdString()});
    }
    return out;
}

std::vector<ReplaceWarning> replaceWarnings(const std::vector<ReplacedText>& texts)
{
    std::vector<ReplaceWarning> out;
    for (const ReplacedText& r : texts) {
        const core::StoredTextFit after = core::storedTextFit(r.text, core::kMaxStoredText);
        if (!after.shortened && !after.replaced)
            continue;
        const std::string_view old = r.node->text();
        // A text that was already too long is reported only when the replacement makes it longer,
        // and likewise below only when the number of unstorable characters grows.
        const bool shortened = after.shortened && after.length > core::utf8Length(old);
        const bool replaced = unstorableCount(r.text) > unstorableCount(old);
        if (shortened || replaced)
            out.push_back({r.index, r.dialog, shortened, replaced, r.text});
    }
    return out;
}

int applyReplacement(ConversationDocument& document, const std::vector<ReplacedText>& texts, const QString& name)
{
    if (texts.empty())
        return 0;
    int changed = 0;
    DialogTreeModel* model = document.model();
    model->holdChanges();
    {
        // The inner block ends the step before releaseChanges() runs.
        EditStep step(document, name);
        step.setSubject(texts.front().node);
        for (const ReplacedText& r : texts) {
            // A replacement equal to what it replaces does not count, so the result can be 0
            // although there were hits.
            if (r.node->text() == r.text)
                continue;
            document.tree().setText(r.node, r.text);
            ++changed;
        }
    }
    model->releaseChanges();
    return changed;
}

} // namespace convoria
