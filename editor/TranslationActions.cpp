// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TranslationActions.h"

#include "editor/ConversationDocument.h"

#include "core/CodePages.h"
#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/References.h"
#include "core/TranslationCheck.h"
#include "core/TranslationFiles.h"
#include "render/PanelFit.h"
#include "render/PanelLook.h"
#include "ui/Commands.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include <limits>
#include <memory>

namespace convoria {
namespace {

// Runs the three translation commands of the menus: write the texts out, build a translated
// conversation, and report on a translation. Each asks for a path, reads or makes a catalog
// through the core functions and ends with a message; an empty path ends the command quietly.
// Building and checking work on a copy of the document's tree, so the open conversation stays as
// it is. Strings cross between Qt and the core as UTF-8 by way of the two helpers here.
QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

const QString kFilter = QStringLiteral(
    "Translation template (*.pot);;Translation (*.po);;Spreadsheet, UTF-8 (*.csv);;All files (*)");
const QString kReadFilter = QStringLiteral("Translations (*.po *.pot *.csv);;All files (*)");
constexpr int kListed = 12;

// At most kListed lines, and how many more there are.
QString listed(const QStringList& lines)
{
    // mid accepts a list shorter than the limit, so 5 lines come back as they are, while 20 lines
    // give 12 and "... and 8 more".
    QStringList shown = lines.mid(0, kListed);
    if (lines.size() > kListed)
        shown << QStringLiteral("... and %1 more").arg(lines.size() - kListed);
    return shown.join(QLatin1Char('\n'));
}

QString place(std::int64_t dialog, const std::string& text)
{
    return QStringLiteral("Dialog%1: \"%2\"").arg(dialog).arg(qt(core::firstWords(text, 40)));
}

} // namespace

TranslationActions::TranslationActions(ConversationDocument& document, QWidget* window)
    : QObject(window), document_(document), window_(window)
{
}

void TranslationActions::addTo(QMenu* file, QMenu* tools)
{
    QMenu* translations = new QMenu(QStringLiteral("&Translations"), file);
    translations->setObjectName(QStringLiteral("Translations1"));
    // This relies on the File menu being filled already, with its last separator second from the
    // end. With fewer than two actions value() gives null, and insertMenu then appends the menu.
    file->insertMenu(file->actions().value(file->actions().size() - 2), translations);  // before the last separator
    const auto add = [this](QMenu* menu, const char* name, const QString& caption, void (TranslationActions::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // The handler pointer is captured by value because the click comes long after addTo has
        // returned. The handlers catch nothing themselves, so an exception from reading or writing
        // a file reaches ui::runCommand.
        connect(a, &QAction::triggered, this, [this, handler] { ui::runCommand(window_, [&] { (this->*handler)(); }); });
        return a;
    };
    ExportTexts1 = add(translations, "ExportTexts1", QStringLiteral("&Export texts for translation..."),
                       &TranslationActions::exportTexts);
    BuildTranslated1 = add(translations, "BuildTranslated1", QStringLiteral("&Build translated conversation..."),
                           &TranslationActions::buildTranslated);
    CheckTranslation1 = add(tools, "CheckTranslation1", QStringLiteral("Check &translation..."),
                            &TranslationActions::checkTranslation);
}

QString TranslationActions::folder() const
{
    // A conversation that has no path yet starts the file dialogs in the home folder.
    return document_.path().isEmpty() ? QDir::homePath() : QFileInfo(document_.path()).absolutePath();
}

QString TranslationActions::fileName() const
{
    return document_.path().isEmpty() ? QStringLiteral("conversation.dlg") : QFileInfo(document_.path()).fileName();
}

void TranslationActions::exportTexts()
{
    // Only the last extension is removed: "harbour.v2.dlg" suggests "harbour.v2.pot".
    const QString stem = QFileInfo(fileName()).completeBaseName();
    const QString path = ui::prompts().saveFileName(window_, QStringLiteral("Export texts for translation"),
                                                    QDir(folder()).filePath(stem + QStringLiteral(".pot")), kFilter);
    if (path.isEmpty())
        return;
    const std::string target = utf8(QDir::toNativeSeparators(path));
    core::TranslationCatalog catalog = core::extractTexts(document_.tree(), utf8(fileName()));
    // Looked up before anything is written, since afterwards the file would exist in either case.
    // The answer also decides which message is shown at the end.
    const bool update = QFileInfo::exists(path);
    if (update) {
        // The catalog fresh from the document is merged with the one in the file. The old file is
        // read in full before the write below, so a read that throws leaves it untouched.
        catalog = core::updateCatalog(std::move(catalog), core::readTranslationFile(target));
    } else if (core::translationFormatOf(target) == core::TranslationFormat::Po) {
        // Only a new .po file needs a language here. It is asked for when none can be told from
        // the catalog and the path; a new template or spreadsheet is written without the question.
        catalog.language = core::languageOfTranslation(catalog, target);
        if (catalog.language.empty()) {
            const std::optional<QString> language = ui::prompts().inputText(
                window_, QStringLiteral("Export texts for translation"),
                QStringLiteral("Language of the translation (a code such as pl, ru or pt_BR):"), QString());
            // Cancelling leaves before the file is created. An empty answer is not a cancel: it
            // goes on with no language set.
            if (!language)
                return;
            catalog.language = utf8(language->trimmed());
        }
    }
    core::writeTranslationFile(catalog, target, utf8(fileName()));
    const core::TranslationCounts c = core::countEntries(catalog);
    // Obsolete entries are left out of the sum, as they belong to no current text: 40 translated,
    // 3 fuzzy, 7 untranslated and 5 obsolete entries are reported as 50 texts.
    const int texts = c.translated + c.fuzzy + c.untranslated;
    QString text = QStringLiteral("%1 texts written to %2.").arg(texts).arg(QDir::toNativeSeparators(path));
    if (update)
        text += QStringLiteral("\n%1 translated, %2 fuzzy (changed texts with the old translation as a suggestion), "
                               "%3 untranslated, %4 obsolete.")
                    .arg(c.translated).arg(c.fuzzy).arg(c.untranslated).arg(c.obsolete);
    ui::prompts().message(window_, text, QStringLiteral("Export texts for translation"));
}

void TranslationActions::buildTranslated()
{
    const QString caption = QStringLiteral("Build translated conversation");
    const QString source = ui::prompts().openFileName(window_, caption, folder(), kReadFilter);
    if (source.isEmpty())
        return;
    const std::string sourcePath = utf8(QDir::toNativeSeparators(source));
    const core::TranslationCatalog catalog = core::readTranslationFile(sourcePath);
    const std::string language = core::languageOfTranslation(catalog, sourcePath);
    // One page serves the whole command: the test for texts that cannot be written, the question,
    // the save and the final message must all speak of the same encoding.
    const int page = core::codePageForLanguage(language);
    core::DialogTree tree;
    // applyTranslation puts the translations into the tree it is given, so it gets a copy and the
    // document keeps its source texts.
    core::copyTree(document_.tree(), tree);
    const core::AppliedTranslation applied = core::applyTranslation(tree, catalog);
    // Run after the translation is applied, because the translated texts are the ones that must
    // fit the length limit and the code page. The nodes in the result belong to the local copy.
    const core::SaveChanges changes = core::textsChangedBySave(tree, std::numeric_limits<std::size_t>::max(), page);
    if (changes.count > 0) {
        QStringList lines;
        for (const core::SaveChange& change : changes.first)
            lines << place(change.dialog, std::string(change.node->text()))
                         + (change.shortened ? QStringLiteral(": longer than 255 characters") : QString())
                         + (change.replaced ? QStringLiteral(": characters %1 cannot hold")
                                                  .arg(qt(core::codePageText(page)))
                                            : QString());
        // The list of texts goes in last, so percent signs in the quoted texts are not read as
        // placeholders.
        const QString question =
            QStringLiteral("%1 texts cannot be written as they are in %2:\n%3\n\nWrite the conversation with "
                           "these texts cut and such characters as \"?\"?")
                .arg(changes.count).arg(qt(core::codePageText(page))).arg(listed(lines));
        // No is the preset answer, and it ends the command before a target is even asked for, with
        // nothing written.
        if (!ui::prompts().confirm(window_, question, ui::Answer::No))
            return;
    }
    // For "story.dlg" this suggests "story.pl.dlg" with language pl, and "story-translated.dlg"
    // when the language is unknown, so the suggestion differs from the source's name.
    const QString suggested = QFileInfo(fileName()).completeBaseName()
                              + (language.empty() ? QStringLiteral("-translated") : QLatin1Char('.') + qt(language))
                              + QStringLiteral(".dlg");
    const QString out = ui::prompts().saveFileName(window_, caption, QDir(folder()).filePath(suggested),
                                                   QStringLiteral("Conversation files (*.dlg);;All files (*)"));
    if (out.isEmpty())
        return;
    core::save(tree, utf8(QDir::toNativeSeparators(out)), {}, page);
    QString text = QStringLiteral("%1 texts translated, written in %2 to %3.")
                       .arg(applied.translatedTexts).arg(qt(core::codePageText(page))).arg(QDir::toNativeSeparators(out));
    // Texts without a usable translation do not stop the build: they stay as they were, and are
    // listed here with the reason, fuzzy or untranslated.
    if (!applied.kept.empty()) {
        QStringList lines;
        for (const core::KeptText& k : applied.kept)
            lines << (k.fuzzy ? QStringLiteral("fuzzy: ") : QStringLiteral("untranslated: ")) + place(k.dialog, k.source);
        text += QStringLiteral("\n\n%1 texts stay in the source language:\n%2").arg(applied.kept.size()).arg(listed(lines));
    }
    ui::prompts().message(window_, text, caption);
}

void TranslationActions::checkTranslation()
{
    const QString caption = QStringLiteral("Check translation");
    const QString source = ui::prompts().openFileName(window_, caption, folder(), kReadFilter);
    if (source.isEmpty())
        return;
    const std::string sourcePath = utf8(QDir::toNativeSeparators(source));
    const core::TranslationCatalog catalog = core::readTranslationFile(sourcePath);
    const int page = core::codePageForLanguage(core::languageOfTranslation(catalog, sourcePath));
    core::DialogTree tree;
    // The check too is handed a copy, so nothing it does to the tree reaches the document.
    core::copyTree(document_.tree(), tree);
    // The texts are measured in the panel of the configuration node, as the play window does.
    const core::DialogNode* root = tree.firstTopLevel();
    // The configuration node is expected as the first child of the first top-level node; an empty
    // tree or a root without children gives null and skips the measuring.
    const core::DialogNode* config = root ? root->firstChild() : nullptr;
    render::PanelLook look;
    // Stays null unless the node names a panel whose look can be measured. The null pointer is
    // passed on to the check and later adds the sentence that the texts were not measured.
    std::unique_ptr<render::PanelFit> fit;
    if (config && core::grammar::startsWith(config->text(), "Config = ")) {
        look = render::loadPanelLookFile(qt(core::grammar::configPath(config->text())), window_->font());
        if (look.measurable())
            fit = std::make_unique<render::PanelFit>(look);
    }
    const core::TranslationReport report = core::checkTranslation(tree, catalog, page, fit.get(), nullptr);
    const core::TranslationCounts& c = report.counts;
    QString text = QStringLiteral("%1: %2 translated, %3 untranslated, %4 fuzzy, %5 obsolete; written in %6.")
                       .arg(QFileInfo(source).fileName())
                       .arg(c.translated).arg(c.untranslated).arg(c.fuzzy).arg(c.obsolete)
                       .arg(qt(core::codePageText(page)));
    if (!fit)
        text += QStringLiteral("\nThe texts are not measured: the conversation has no usable PanelConfig.");
    // Missing translations and problems are separate lists, each cut to 12 lines on its own, so a
    // long list of the first kind does not hide the second.
    if (!report.applied.kept.empty()) {
        QStringList lines;
        for (const core::KeptText& k : report.applied.kept)
            lines << (k.fuzzy ? QStringLiteral("fuzzy: ") : QStringLiteral("untranslated: ")) + place(k.dialog, k.source);
        text += QStringLiteral("\n\nNot translated yet:\n") + listed(lines);
    }
    if (!report.problems.empty()) {
        QStringList lines;
        for (const core::Problem& p : report.problems)
            lines << QStringLiteral("Dialog%1 %2").arg(p.dialog).arg(qt(p.message));
        text += QStringLiteral("\n\nProblems in this language:\n") + listed(lines);
    }
    if (report.clean())
        text += QStringLiteral("\n\nThe translation is complete and every text fits.");
    ui::prompts().message(window_, text, caption);
}

} // namespace convoria
