// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ConversationCheck.h"

#include "core/CodePages.h"
#include "core/Cp1252.h"
#include "core/DialogFile.h"
#include "core/IniFile.h"
#include "core/NodeGrammar.h"
#include "core/ProjectGenerator.h"
#include "core/References.h"
#include "core/SafeFile.h"

#include <algorithm>

namespace core {

// The switch has no default label, so a compiler can warn when a new kind lacks a name; the return
// after it serves values outside the enumeration.
const char* problemKindName(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::MissingTarget: return "missing-target";
    case ProblemKind::DeletedTarget: return "deleted-target";
    case ProblemKind::MissingChoice: return "missing-choice";
    case ProblemKind::ChoiceFromSpoken: return "choice-from-spoken";
    case ProblemKind::TextTooLong: return "text-too-long";
    case ProblemKind::UnstorableCharacters: return "unstorable-characters";
    case ProblemKind::DecisionWithoutChoices: return "decision-without-choices";
    case ProblemKind::ChoiceWithoutText: return "choice-without-text";
    case ProblemKind::SpokenWithoutText: return "spoken-without-text";
    case ProblemKind::NoConfiguration: return "no-configuration";
    case ProblemKind::MissingPanelConfig: return "missing-panel-config";
    case ProblemKind::MissingProjectFile: return "missing-project-file";
    case ProblemKind::LineTooWide: return "line-too-wide";
    case ProblemKind::LinesBelowPanel: return "lines-below-panel";
    case ProblemKind::ChoiceTooWide: return "choice-too-wide";
    case ProblemKind::MissingGlyph: return "missing-glyph";
    case ProblemKind::SpokenWithoutSpeaker: return "spoken-without-speaker";
    case ProblemKind::SpokenWithSeveralTexts: return "spoken-with-several-texts";
    case ProblemKind::SpokenWithoutType: return "spoken-without-type";
    case ProblemKind::RootMissing: return "root-missing";
    case ProblemKind::NoDialog: return "no-dialog";
    case ProblemKind::ChoiceBelowPanel: return "choice-below-panel";
    case ProblemKind::ChoiceOverNextButton: return "choice-over-next-button";
    case ProblemKind::UnusableProjectInput: return "unusable-project-input";
    case ProblemKind::Spelling: return "spelling";
    }
    return "unknown";
}

namespace {

// The limit handed to firstWords when a message quotes a node, so that a long text does not fill
// the message.
constexpr std::size_t kQuotedChars = 40;

// Translates the panel measurement's kinds one to one, so that measure() can report them like
// every other problem.
ProblemKind problemKind(FitKind kind)
{
    switch (kind) {
    case FitKind::LineTooWide: return ProblemKind::LineTooWide;
    case FitKind::LinesBelowPanel: return ProblemKind::LinesBelowPanel;
    case FitKind::ChoiceTooWide: return ProblemKind::ChoiceTooWide;
    case FitKind::MissingGlyph: return ProblemKind::MissingGlyph;
    case FitKind::ChoiceBelowPanel: return ProblemKind::ChoiceBelowPanel;
    case FitKind::ChoiceOverNextButton: return ProblemKind::ChoiceOverNextButton;
    }
    return ProblemKind::LineTooWide;
}

// Looks at direct children only. A text node with nothing after "Text = " still counts as one.
bool hasTextNode(const DialogNode* dialog)
{
    for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling())
        if (grammar::startsWith(c->text(), "Text = "))
            return true;
    return false;
}

// Walks the tree once, judging each node by itself and collecting the references, then judges
// those and the configuration. It keeps references to the tree and the options, so both must
// outlive it, and it serves for one run, since run() moves the problems out.
class Checker {
public:
    Checker(const DialogTree& tree, const CheckOptions& options) : tree_(tree), options_(options) {}

    std::vector<Problem> run()
    {
        index_.reset(tree_.count());
        int i = 0;
        // i is the node's place in tree order, counted from 0 at the first top-level node.
        // Problems carry it as their index, and the sort at the end goes by it.
        for (const DialogNode* n = tree_.firstTopLevel(); n; n = n->nextInTreeOrder(), ++i)
            visit(i, n);
        // References wait until the walk is over, because an action may name a dialog further down
        // that the index would not hold yet.
        for (const Pending& p : references_)
            reference(p);
        const DialogNode* first = tree_.firstTopLevel();
        // An empty tree and a tree with another first node are the same kind of problem, told
        // apart by the message. In both cases the configuration is not checked.
        if (!first || first->text() != grammar::rootText())
            add(0, nullptr, ProblemKind::RootMissing,
                first ? "the conversation does not begin with Root: tree index 0 is \"" + quoted(first) + "\""
                      : "the conversation has no nodes, not even Root");
        else
            configuration();  // the configuration node belongs to Root
        if (dialogs_ == 0)
            add(0, nullptr, ProblemKind::NoDialog, "the conversation has no dialog");
        // The references were judged after the walk; each node's own problems keep their order.
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const Problem& a, const Problem& b) { return a.index < b.index; });
        return std::move(problems_);
    }

private:
    // A reference found during the walk, kept with its place and node so that it can be reported
    // as if it had been judged there.
    struct Pending {
        int index;
        const DialogNode* node;
        Reference reference;
    };

    // Problems of the conversation as a whole, such as a missing root or configuration, pass a
    // null node; the others pass the node, from which the owning dialog's number is found.
    void add(int index, const DialogNode* node, ProblemKind kind, std::string message)
    {
        problems_.push_back({index, owningDialogNumber(node), kind, std::move(message)});
    }

    void visit(int i, const DialogNode* n)
    {
        const std::string_view text = n->text();
        // What the save would change is judged for every node, whatever it is. Shortening and
        // replacing are independent, so one text can give both problems.
        const StoredTextFit fit = storedTextFit(text, kMaxStoredText);
        if (fit.shortened)
            add(i, n, ProblemKind::TextTooLong,
                "text of " + std::to_string(fit.length) + " characters: the save keeps only the first "
                    + std::to_string(kMaxStoredText));
        if (fit.replaced)
            add(i, n, ProblemKind::UnstorableCharacters,
                "characters a conversation file cannot hold (" + fit.unstorable + "): the save writes \"?\"");

        if (grammar::isDialog(text)) {
            // A dialog whose number cannot be read is not indexed, so no reference can resolve to
            // it, but its content is still judged.
            if (const auto number = dialogNumber(text))
                index_.add(n, *number);
            dialog(i, n);
        } else if (options_.fit && grammar::startsWith(text, "Text = ")) {
            measure(i, n);
        } else if (grammar::isChoice(text)) {
            choice(i, n);
        } else if (const auto ref = parseReference(text)) {
            references_.push_back({i, n, *ref});
        }
    }

    void dialog(int i, const DialogNode* n)
    {
        // Counted before the early returns below, because run() reports a conversation without
        // dialogs by this number.
        ++dialogs_;
        if (grammar::isDecisionDialog(n))
            return;  // its first child is a choice; each choice is judged on its own
        // A decision that lost its choices no longer has a choice as its first child, so its image
        // is what still tells it from a spoken dialog. With a text node it is judged as spoken in
        // spite of the image.
        if (n->imageIndex() == grammar::kDecisionImage && !hasTextNode(n)) {
            add(i, n, ProblemKind::DecisionWithoutChoices, std::string(n->text()) + " is a decision without choices");
            return;
        }
        // Without a text, the checks of type and speaker are skipped, so such a dialog gives one
        // problem and not three.
        if (!hasTextNode(n)) {
            add(i, n, ProblemKind::SpokenWithoutText, std::string(n->text()) + " has no text node");
            return;
        }
        // A spoken dialog is shown by its type, its speaker and its first text: the game
        // and the play read them, and nothing else tells who speaks.
        int texts = 0;
        // The type must match in full, while text and speaker are known by their beginnings, since
        // what follows them varies.
        bool speaker = false, type = false;
        for (const DialogNode* c = n->firstChild(); c; c = c->nextSibling()) {
            texts += grammar::startsWith(c->text(), "Text = ") ? 1 : 0;
            speaker = speaker || grammar::startsWith(c->text(), "Speaker = ");
            type = type || c->text() == "Type = Text";
        }
        if (!type)
            add(i, n, ProblemKind::SpokenWithoutType, std::string(n->text()) + " has no \"Type = Text\" node");
        if (!speaker)
            add(i, n, ProblemKind::SpokenWithoutSpeaker,
                std::string(n->text()) + " has no \"Speaker = \" node: nothing says who speaks");
        if (texts > 1)
            add(i, n, ProblemKind::SpokenWithSeveralTexts,
                std::string(n->text()) + " has " + std::to_string(texts) + " text nodes: only the first is shown");
    }

    void choice(int i, const DialogNode* n)
    {
        const DialogNode* decision = n->parent();
        // A choice node outside a decision is not judged here.
        if (!decision || !grammar::isDialog(decision->text()) || !grammar::isDecisionDialog(decision))
            return;
        const DialogNode* text = n->firstChild();
        // "Text = " has 7 characters, so a node of exactly that size holds no text. Only the first
        // child is looked at, as in choiceTextOf.
        const bool hasText = text && grammar::startsWith(text->text(), "Text = ") && text->text().size() > 7;
        if (!hasText)
            add(i, n, ProblemKind::ChoiceWithoutText, quoted(n) + " of " + std::string(decision->text()) + " has no text");
    }

    // A spoken text (the first text node of a spoken dialog) or a choice text (the first
    // child of a choice of a decision), measured in the panel.
    void measure(int i, const DialogNode* n)
    {
        const DialogNode* parent = n->parent();
        if (!parent)
            return;
        // visit() calls this only for nodes beginning with "Text = ", so cutting 7 characters is
        // within the text.
        const std::string_view text = std::string_view(n->text()).substr(7);
        // The list is a member reused for every text; without the clear, the issues of an earlier
        // text would be reported again for this node.
        fitIssues_.clear();
        if (grammar::isDialog(parent->text()) && !grammar::isDecisionDialog(parent)) {
            bool player = false;
            // Runs only up to n, so an earlier text node means that n is not the one shown. The
            // last speaker node before the text decides player, which stays false when none
            // precedes it.
            for (const DialogNode* c = parent->firstChild(); c != n; c = c->nextSibling()) {
                if (grammar::startsWith(c->text(), "Text = "))
                    return;  // only the first text is shown
                if (grammar::startsWith(c->text(), "Speaker = "))
                    player = c->text() == grammar::speakerText(true);
            }
            options_.fit->spokenText(text, player, fitIssues_);
        } else if (grammar::isChoice(parent->text()) && parent->firstChild() == n) {
            const DialogNode* decision = parent->parent();
            if (!decision || !grammar::isDialog(decision->text()) || !grammar::isDecisionDialog(decision))
                return;
            // The place counts from 0: the third choice of a decision has two choices before it
            // and gets 2.
            int place = 0;
            for (const DialogNode* c = decision->firstChild(); c != parent; c = c->nextSibling())
                place += grammar::isChoice(c->text()) ? 1 : 0;
            // Tells the measurement whether another choice comes after this one; the search ends
            // at the first one found.
            bool followed = false;
            for (const DialogNode* c = parent->nextSibling(); c && !followed; c = c->nextSibling())
                followed = grammar::isChoice(c->text());
            options_.fit->choiceText(text, place, followed, fitIssues_);
        }
        // The messages are moved out, which leaves the issues hollow until the next call clears
        // them.
        for (FitIssue& issue : fitIssues_)
            add(i, n, problemKind(issue.kind), std::move(issue.message));
    }

    static std::string quoted(const DialogNode* n) { return firstWords(n->text(), kQuotedChars); }

    void reference(const Pending& p)
    {
        const std::string what = quoted(p.node);
        // Comes before the lookup by number, because the number in the text may by now belong to
        // another dialog and would then resolve without a problem.
        if (options_.deletedTargets && options_.deletedTargets->count(p.node)) {
            add(p.index, p.node, ProblemKind::DeletedTarget, what + ": the dialog it named was deleted");
            return;
        }
        const ResolvedReference r = resolveReference(p.reference, index_);
        const std::string number = std::to_string(p.reference.dialog);
        // Every state returns by itself. r.dialog is read only for the two states in which the
        // dialog was found but the choice was not.
        switch (r.state) {
        case ResolvedReference::State::Resolved:
            return;
        case ResolvedReference::State::NoNumber:
            add(p.index, p.node, ProblemKind::MissingTarget, what + ": names no dialog number");
            return;
        case ResolvedReference::State::NoDialog:
            add(p.index, p.node, ProblemKind::MissingTarget, what + ": there is no Dialog" + number);
            return;
        case ResolvedReference::State::NoChoice:
            add(p.index, p.node, ProblemKind::MissingChoice,
                what + ": " + std::string(r.dialog->text()) + " has no choice " + std::to_string(p.reference.choice));
            return;
        case ResolvedReference::State::NotDecision:
            add(p.index, p.node, ProblemKind::ChoiceFromSpoken,
                what + ": " + std::string(r.dialog->text()) + " is a spoken dialog, not a decision");
            return;
        }
    }

    // The configuration node, the PanelConfig it names and the files the generator copies.
    void configuration()
    {
        const DialogNode* root = tree_.firstTopLevel();
        if (!root)
            return;
        const DialogNode* config = root->firstChild();
        // In tree order the first child directly follows Root, so the configuration node has index
        // 1. Without one, the problems are put on Root at 0.
        const int at = config ? 1 : 0;
        bool panelConfigThere = false;
        std::string configPath;
        if (!config) {
            add(0, nullptr, ProblemKind::NoConfiguration,
                "no configuration node: choose a PanelConfig with \"Change config file...\"");
        } else if (options_.checkFiles) {
            // Without a configuration node the path stays empty and panelConfigThere false, and
            // the checks below then skip what depends on the PanelConfig.
            configPath = grammar::configPath(config->text());
            panelConfigThere = fileExists(configPath);
            if (!panelConfigThere)
                add(at, nullptr, ProblemKind::MissingPanelConfig,
                    "the PanelConfig " + configPath + " does not exist");
        }
        // A missing configuration node is reported even when files are not to be checked;
        // everything from here on needs the disk or a file's content.
        if (!options_.checkFiles)
            return;
        IniDocument read;
        // The file is read only when the caller has not handed over its parsed content.
        if (panelConfigThere && !options_.panelConfig)
            read = IniDocument::readFile(configPath);
        // Content handed over by the caller counts only while the file exists. Otherwise ini is
        // the empty document, and problems that rest on its entries are left out below.
        const IniDocument& ini = panelConfigThere && options_.panelConfig ? *options_.panelConfig : read;
        const std::vector<ProjectSource> sources = projectSources(ini, configPath, options_.programFolder);
        // What Generate Project refuses before it creates anything.
        for (const ProjectInputProblem& p :
             projectInputProblems(sources, startOnValue(ini), fileNamePart(options_.documentPath))) {
            // The file name comes from the conversation's own path, so a problem with it holds
            // even without a PanelConfig.
            if (p.kind != ProjectInputProblem::Kind::FileName && !panelConfigThere)
                continue;  // its entries are unknown
            add(at, nullptr, ProblemKind::UnusableProjectInput, p.message);
        }
        for (const ProjectSource& source : sources) {
            // Optional sources may be absent. The PanelConfig itself was judged above and would
            // otherwise be reported twice.
            if (!source.required || source.origin == ProjectSource::Origin::PanelConfig)
                continue;
            if (source.origin == ProjectSource::Origin::PanelConfigEntry && !panelConfigThere)
                continue;  // its entries are unknown
            // Without a program folder there is no place to look for the runtime files, so their
            // absence cannot be claimed.
            if (source.origin == ProjectSource::Origin::Runtime && options_.programFolder.empty())
                continue;
            if (fileExists(source.path))
                continue;
            // Runtime files come first because their message points to the program folder; for the
            // others, an entry naming no file is told apart from one whose file does not exist.
            if (source.origin == ProjectSource::Origin::Runtime)
                add(at, nullptr, ProblemKind::MissingProjectFile,
                    source.entry + " is missing from the program folder; Generate Project needs it");
            else if (source.path.empty())
                add(at, nullptr, ProblemKind::MissingProjectFile,
                    source.entry + " names no file; Generate Project needs one");
            else
                add(at, nullptr, ProblemKind::MissingProjectFile,
                    source.entry + ": " + source.path + " does not exist; Generate Project needs it");
        }
    }

    const DialogTree& tree_;
    const CheckOptions& options_;
    DialogIndex index_;
    std::vector<Pending> references_;
    std::vector<Problem> problems_;
    std::vector<FitIssue> fitIssues_;
    int dialogs_ = 0;
};

} // namespace

std::vector<Problem> checkConversation(const DialogTree& tree, const CheckOptions& options)
{
    return Checker(tree, options).run();
}

// Lists the texts that a save in the given page would shorten or alter, without changing the tree.
// The entries hold pointers to its nodes, so they are of use only while those nodes exist.
SaveChanges textsChangedBySave(const DialogTree& tree, std::size_t maxListed, int codePage)
{
    SaveChanges changes;
    const CodePageEncoder encoder(codePage);
    int i = 0;
    // Counts nodes as Checker::run does, so the indexes of both results refer to the same places.
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder(), ++i) {
        const StoredTextFit fit = encoder.fit(n->text(), kMaxStoredText);
        if (!fit.shortened && !fit.replaced)
            continue;
        // The count goes on past the limit of the list: with five changed texts and maxListed 2,
        // count is 5 and first holds the two that come first in the tree.
        ++changes.count;
        if (changes.first.size() < maxListed)
            changes.first.push_back({i, owningDialogNumber(n), n, fit.shortened, fit.replaced});
    }
    return changes;
}

} // namespace core
