// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PanelConfig.h"

#include "core/IniFile.h"

#include <tuple>
#include <vector>

namespace core {
namespace {

enum class Kind { Path, Integer, Boolean, StartMode, Font };

// One entry: the section and key it is written under, the spelling it is read with (the
// same entry with names matched without regard to case), and the member that holds it.
struct Entry {
    const char* writeSection;
    const char* writeKey;
    const char* readSection;
    const char* readKey;
    Kind kind;
    std::string PanelConfig::*text = nullptr;
    std::int32_t PanelConfig::*integer = nullptr;
    bool PanelConfig::*flag = nullptr;
};

Entry textEntry(const char* section, const char* key, Kind kind, std::string PanelConfig::*m,
                const char* readSection = nullptr, const char* readKey = nullptr)
{
    return {section, key, readSection ? readSection : section, readKey ? readKey : key, kind, m, nullptr, nullptr};
}

Entry intEntry(const char* section, const char* key, std::int32_t PanelConfig::*m,
               const char* readSection = nullptr, const char* readKey = nullptr)
{
    return {section, key, readSection ? readSection : section, readKey ? readKey : key, Kind::Integer, nullptr, m, nullptr};
}

Entry boolEntry(const char* section, const char* key, bool PanelConfig::*m,
                const char* readSection = nullptr, const char* readKey = nullptr)
{
    return {section, key, readSection ? readSection : section, readKey ? readKey : key, Kind::Boolean, nullptr, nullptr, m};
}

// The 33 entries in the order they are written and read.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> table = {
        textEntry("CharacterImage", "PlayerImage", Kind::Path, &PanelConfig::playerImage),
        textEntry("CharacterImage", "EntityImage", Kind::Path, &PanelConfig::entityImage),
        boolEntry("CharacterImage", "AvatarEnabled", &PanelConfig::avatarEnabled),
        boolEntry("CharacterImage", "Overlay", &PanelConfig::avatarOverlay),
        intEntry("CharacterImage", "Left", &PanelConfig::avatarLeft),
        intEntry("CharacterImage", "Top", &PanelConfig::avatarTop),
        boolEntry("CharacterName", "CharacterNameEnabled", &PanelConfig::characterNameEnabled),
        intEntry("CharacterName", "Left", &PanelConfig::nameLeft),
        intEntry("CharacterName", "Top", &PanelConfig::nameTop),
        textEntry("Main", "Starton", Kind::StartMode, &PanelConfig::startOn),
        textEntry("Appearance", "bgimage", Kind::Path, &PanelConfig::bgImage),
        boolEntry("Panel", "Transparent", &PanelConfig::panelTransparent),
        boolEntry("Panel", "overlay", &PanelConfig::panelOverlay, "Panel", "Overlay"),
        boolEntry("Panel", "Placeonbottom", &PanelConfig::placeOnBottom),
        intEntry("Panel", "Left", &PanelConfig::panelLeft),
        intEntry("Panel", "Top", &PanelConfig::panelTop),
        textEntry("Appearance", "nextup", Kind::Path, &PanelConfig::nextUp),
        textEntry("Appearance", "nextover", Kind::Path, &PanelConfig::nextOver),
        textEntry("Appearance", "nextdown", Kind::Path, &PanelConfig::nextDown),
        intEntry("NextButton", "Left", &PanelConfig::nextLeft),
        intEntry("NextButton", "Top", &PanelConfig::nextTop),
        textEntry("Appearance", "choiceup", Kind::Path, &PanelConfig::choiceUp),
        textEntry("Appearance", "choiceover", Kind::Path, &PanelConfig::choiceOver),
        textEntry("Appearance", "choicedown", Kind::Path, &PanelConfig::choiceDown),
        intEntry("DecisionTextBox", "Left", &PanelConfig::decisionLeft),
        intEntry("DecisionTextBox", "Top", &PanelConfig::decisionTop),
        intEntry("DecisionTextBox", "DistanceX", &PanelConfig::decisionDistanceX, "DecisionTextbox", "DistanceX"),
        intEntry("DecisionTextBox", "DistanceY", &PanelConfig::decisionDistanceY),
        intEntry("TextBox", "Left", &PanelConfig::textLeft),
        intEntry("TextBox", "Top", &PanelConfig::textTop),
        textEntry("Font", "PlayerFont", Kind::Font, &PanelConfig::playerFont),
        textEntry("Font", "EntityFont", Kind::Font, &PanelConfig::entityFont),
        textEntry("Font", "CharacterTextBoxFont", Kind::Font, &PanelConfig::characterTextBoxFont, "Font",
                  "CharacterTextboxFont"),
    };
    return table;
}

// Byte offsets of the characters of a UTF-8 text (a malformed byte counts as one character).
std::vector<std::size_t> characterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || starts.empty())
            starts.push_back(i);
    return starts;
}

bool isStyleLetter(const std::string& text, const std::vector<std::size_t>& starts, std::size_t index)
{
    const std::size_t begin = starts[index];
    const std::size_t end = index + 1 < starts.size() ? starts[index + 1] : text.size();
    return end - begin == 1 && (text[begin] == 'b' || text[begin] == 'i');
}

// Largest point size a descriptor may give; beyond it no font can be built.
constexpr int kMaxPointSize = 4096;

} // namespace

void save_config(const PanelConfig& config, const std::string& path)
{
    // One read and one write for the 33 entries; each replaces its entry where it stands.
    IniDocument doc = IniDocument::openForUpdate(path);
    for (const Entry& e : entries()) {
        if (e.text)
            doc.writeString(e.writeSection, e.writeKey, config.*(e.text));
        else if (e.integer)
            doc.writeInteger(e.writeSection, e.writeKey, config.*(e.integer));
        else
            doc.writeBool(e.writeSection, e.writeKey, config.*(e.flag));
    }
    doc.saveTo(path);
}

PanelConfig load_config(const std::string& path)
{
    return panelConfigFrom(IniDocument::readFile(path));
}

PanelConfig panelConfigFrom(const IniDocument& doc)
{
    PanelConfig config;
    for (const Entry& e : entries()) {
        if (e.text)
            config.*(e.text) = doc.readString(e.readSection, e.readKey);
        else if (e.integer)
            config.*(e.integer) = doc.readInteger(e.readSection, e.readKey, 0);
        else
            config.*(e.flag) = doc.readBool(e.readSection, e.readKey, false);
    }
    return config;
}

bool isBitmapFont(const std::string& field)
{
    if (field.find(":\\") != std::string::npos)
        return true;
#ifndef _WIN32
    if (!field.empty() && field.front() == '/')
        return true;
#endif
    return false;
}

bool operator==(const PanelConfig& a, const PanelConfig& b)
{
    const auto tie = [](const PanelConfig& c) {
        return std::tie(c.playerImage, c.entityImage, c.avatarEnabled, c.avatarOverlay, c.avatarLeft, c.avatarTop,
                        c.characterNameEnabled, c.nameLeft, c.nameTop, c.startOn, c.bgImage, c.panelTransparent,
                        c.panelOverlay, c.placeOnBottom, c.panelLeft, c.panelTop, c.nextUp, c.nextOver, c.nextDown,
                        c.nextLeft, c.nextTop, c.choiceUp, c.choiceOver, c.choiceDown, c.decisionLeft,
                        c.decisionTop, c.decisionDistanceX, c.decisionDistanceY, c.textLeft, c.textTop,
                        c.playerFont, c.entityFont, c.characterTextBoxFont);
    };
    return tie(a) == tie(b);
}

std::optional<FontDescriptor> parseFontDescriptor(const std::string& field)
{
    const std::size_t hash = field.find('#');
    if (hash == std::string::npos)
        return std::nullopt;
    FontDescriptor font;
    font.face = field.substr(0, hash);

    // Style letters from the last two characters: the second-to-last, then the last.
    const std::vector<std::size_t> starts = characterStarts(field);
    const std::size_t length = starts.size();
    std::string letters;
    if (length >= 2 && isStyleLetter(field, starts, length - 2))
        letters += field[starts[length - 2]];
    if (length >= 1 && isStyleLetter(field, starts, length - 1))
        letters += field[starts[length - 1]];
    if (letters.size() == 2) {
        font.bold = true;
        font.italic = true;
    } else if (letters == "i") {
        font.italic = true;
    } else if (letters == "b") {
        font.bold = true;
    }

    // Size: the characters after "#", as many as the length minus the position of "#"
    // (counted from 1) minus the number of style letters.
    std::size_t hashIndex = 0;  // character index of "#"
    while (hashIndex < length && starts[hashIndex] != hash)
        ++hashIndex;
    const long count = static_cast<long>(length) - static_cast<long>(hashIndex + 1) -
                       static_cast<long>(letters.size());
    if (count <= 0)
        return std::nullopt;
    const std::size_t begin = starts[hashIndex + 1];
    const std::size_t endIndex = hashIndex + 1 + static_cast<std::size_t>(count);
    const std::size_t end = endIndex < length ? starts[endIndex] : field.size();
    long size = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        size = size * 10 + (c - '0');
        if (size > kMaxPointSize)
            return std::nullopt;
    }
    if (size <= 0)
        return std::nullopt;
    font.pointSize = static_cast<int>(size);
    return font;
}

std::string makeFontDescriptor(const std::string& face, int pointSize, bool bold, bool italic)
{
    std::string text = face + "#" + std::to_string(pointSize);
    if (bold)
        text += 'b';
    if (italic)
        text += 'i';
    return text;
}

} // namespace core
