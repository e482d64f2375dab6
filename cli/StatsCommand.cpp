// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StatsCommand.h"

#include "cli/JsonForest.h"
#include "cli/WordsPluginInterface.h"

#include "core/ConversationStatistics.h"
#include "core/Cp1252.h"
#include "core/DialogFile.h"
#include "core/Failure.h"

#include <nlohmann/json.hpp>

#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>

#ifdef KIT_CLI_WORDS_PLUGIN
#include "cli/PluginLibrary.h"
#endif

namespace cli {
namespace {

constexpr const char* kUsage = "usage: convoria-cli stats FILE... [--json]\n";

struct WordsPlugin {
    CountWordsFunction count = nullptr;
    std::string error;
};

WordsPlugin loadWordsPlugin()
{
#ifdef KIT_CLI_WORDS_PLUGIN
    const PluginFunction found = loadPluginFunction(KIT_CLI_WORDS_PLUGIN, kCountWordsFunction);
    return {reinterpret_cast<CountWordsFunction>(found.function), found.error};
#else
    return {nullptr, "built without Qt"};
#endif
}

using ordered = nlohmann::ordered_json;

ordered textJson(const core::TextFigures& t, bool words)
{
    return ordered{{"lines", t.lines},
                   {"words", words ? ordered(t.words) : ordered(nullptr)},
                   {"characters", t.characters}};
}

ordered figuresJson(const core::ConversationFigures& f, bool words, bool total)
{
    ordered speakers = ordered::array();
    for (const core::SpeakerFigures& s : f.speakers) {
        ordered row{{"speaker", s.speaker}};
        row.update(textJson(s.spoken, words));
        speakers.push_back(row);
    }
    ordered longest = nullptr;
    if (f.longestLine.index >= 0) {
        longest = ordered{{"characters", f.longestLine.characters}};
        if (total)
            longest["file"] = f.longestLine.name;
        longest["index"] = f.longestLine.index;
        longest["dialog"] = f.longestLine.dialog > 0 ? ordered(f.longestLine.dialog) : ordered(nullptr);
        longest["text"] = f.longestLine.text;
    }
    ordered out{{"file", f.name},
                {"dialogs", f.dialogs},
                {"decisions", f.decisions},
                {"choices", f.choices},
                {"speakers", speakers},
                {"spoken", textJson(f.spoken, words)},
                {"choiceTexts", textJson(f.choiceTexts, words)},
                {"total", textJson(f.total, words)},
                {"longestLine", longest}};
    if (total)
        out["unreachable"] = f.unreachableCount;
    else
        out["unreachable"] = f.unreachable;
    if (total)
        out.erase("file");
    return out;
}

std::string number(std::size_t n, bool known = true) { return known ? std::to_string(n) : std::string("-"); }

void printTable(const std::vector<core::ConversationFigures>& rows, const core::ConversationFigures* total,
                bool words, std::ostream& out)
{
    std::vector<std::vector<std::string>> cells;
    cells.push_back({"File", "Dialogs", "Decisions", "Choices", "Spoken lines", "Words", "Characters", "Unreachable"});
    auto add = [&](const core::ConversationFigures& f) {
        cells.push_back({plainDumpText(f.name), number(f.dialogs), number(f.decisions), number(f.choices),
                         number(f.spoken.lines), number(f.total.words, words), number(f.total.characters),
                         number(f.unreachableCount)});
    };
    for (const core::ConversationFigures& f : rows)
        add(f);
    if (total)
        add(*total);
    std::vector<std::size_t> width(cells.front().size(), 0);
    for (const auto& row : cells)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], core::utf8Length(row[c]));
    for (const auto& row : cells) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string pad(width[c] - core::utf8Length(row[c]), ' ');
            line += c == 0 ? row[c] + pad : "  " + pad + row[c];
        }
        out << line << '\n';
    }
}

void printDetails(const core::ConversationFigures& f, bool words, bool total, std::ostream& out)
{
    out << '\n' << plainDumpText(f.name) << ":\n";
    auto figures = [&](const char* label, const core::TextFigures& t, const std::string& name) {
        out << "  " << label << plainDumpText(name) << ": " << t.lines << " lines, " << number(t.words, words)
            << " words, " << t.characters << " characters\n";
    };
    for (const core::SpeakerFigures& s : f.speakers)
        figures("Spoken by ", s.spoken, s.speaker.empty() ? std::string("(no speaker)") : s.speaker);
    figures("Spoken texts", f.spoken, "");
    figures("Choice texts", f.choiceTexts, "");
    figures("Total", f.total, "");
    if (f.longestLine.index >= 0) {
        out << "  Longest line: " << f.longestLine.characters << " characters";
        if (total)
            out << " in " << plainDumpText(f.longestLine.name);
        if (f.longestLine.dialog > 0)
            out << ", Dialog" << f.longestLine.dialog;
        out << " (node " << f.longestLine.index << "): \"" << plainDumpText(f.longestLine.text) << "\"\n";
    }
    if (total) {
        out << "  Unreachable dialogs: " << f.unreachableCount << '\n';
    } else {
        out << "  Unreachable dialogs:";
        if (f.unreachable.empty())
            out << " none";
        for (std::size_t i = 0; i < f.unreachable.size(); ++i)
            out << (i ? ", Dialog" : " Dialog") << f.unreachable[i];
        out << '\n';
    }
}

} // namespace

int runStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool asJson = false;
    bool endOfOptions = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (!endOfOptions && a == "--json") {
            asJson = true;
        } else if (!endOfOptions && (a == "--help" || a == "-h")) {
            out << kUsage;
            return 0;
        } else if (!endOfOptions && a == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && a.size() > 1 && a[0] == '-') {
            err << "convoria-cli: stats: unknown option " << a << '\n' << kUsage;
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        err << "convoria-cli: stats needs at least one FILE\n" << kUsage;
        return 2;
    }
    static const WordsPlugin plugin = loadWordsPlugin();
    core::WordCounter counter;
    if (plugin.count)
        counter = [](std::string_view t) { return plugin.count(t.data(), t.size()); };
    std::vector<core::ConversationFigures> rows;
    core::ConversationFigures total;
    total.name = "Total";
    for (const std::string& file : files) {
        try {
            const core::LoadedDialog loaded = core::readDialogFile(file);
            rows.push_back(core::countConversation(loaded.tree, counter));
            rows.back().name = file;
            addFigures(total, rows.back());
        } catch (const core::Failure& failure) {
            err << "convoria-cli stats: " << failure.what() << '\n';
            return 1;
        }
    }
    const bool words = plugin.count != nullptr;
    if (!words)
        err << "convoria-cli stats: note: word counts are not available in this build of convoria-cli ("
            << plugin.error << ")\n";
    std::ostringstream text;
    if (asJson) {
        ordered list = ordered::array();
        for (const core::ConversationFigures& f : rows)
            list.push_back(figuresJson(f, words, false));
        ordered all{{"files", list}, {"total", figuresJson(total, words, true)}};
        text << all.dump(2, ' ', false, ordered::error_handler_t::replace) << '\n';
    } else {
        printTable(rows, rows.size() > 1 ? &total : nullptr, words, text);
        for (const core::ConversationFigures& f : rows)
            printDetails(f, words, false, text);
        if (rows.size() > 1)
            printDetails(total, words, true, text);
    }
    out << text.str();
    return 0;
}

} // namespace cli
