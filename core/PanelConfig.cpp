// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PanelConfig.h"

#include "core/IniFile.h"

#include <algorithm>
#include <vector>

namespace core {
namespace {

using F = FieldKind;

// Builds a row whose value is a string. The kind comes from the caller because pictures, choices
// and fonts are all stored as strings and differ only in kind.
PanelField textField(const char* section, const char* key, FieldKind kind, std::string PanelConfig::*m,
                     const char* control, const char* caption, const char* meaning,
                     const char* readSection = nullptr, const char* readKey = nullptr)
{
    // Without a read name the entry is read under the name it is written with; section and key
    // fall back separately.
    PanelField f{section, key, readSection ? readSection : section, readKey ? readKey : key, kind, control,
                 nullptr, caption, meaning};
    // The member pointer that is set tells the rest of the code the value's type: saving, loading,
    // comparing and printing test text first, then number, and otherwise take flag. A row must
    // therefore set exactly one of the three.
    f.text = m;
    return f;
}

PanelField numberField(const char* section, const char* key, std::int32_t PanelConfig::*m, const char* control,
                       const char* caption, const char* meaning, const char* readSection = nullptr,
                       const char* readKey = nullptr)
{
    PanelField f{section, key, readSection ? readSection : section, readKey ? readKey : key, F::Number, control,
                 nullptr, caption, meaning};
    f.number = m;
    return f;
}

// A second control turns the flag into a placement, a pair of radio buttons for one bool. As
// otherControl is the last parameter, such a row passes nullptr for both read names and so keeps
// the written ones.
PanelField flagField(const char* section, const char* key, bool PanelConfig::*m, const char* control,
                     const char* caption, const char* meaning, const char* readSection = nullptr,
                     const char* readKey = nullptr, const char* otherControl = nullptr)
{
    PanelField f{section, key, readSection ? readSection : section, readKey ? readKey : key,
                 otherControl ? F::Placement : F::Flag, control, otherControl, caption, meaning};
    f.flag = m;
    return f;
}

} // namespace

// The table is built at the first call and lives until the program ends, so references to its rows
// stay valid. Saving, loading and operator== all walk it.
const std::vector<PanelField>& panelFields()
{
    using C = PanelConfig;
    // A new setting needs a PanelConfig member and a row here; a member without a row is neither
    // saved, loaded nor compared. Three rows (overlay, DistanceX and CharacterTextBoxFont) are
    // read under a spelling that differs from the written one in letter case only.
    static const std::vector<PanelField> table = {
        textField("CharacterImage", "PlayerImage", F::Picture, &C::playerImage, "Edit3", "Player avatar:",
                  "picture of the player's avatar"),
        textField("CharacterImage", "EntityImage", F::Picture, &C::entityImage, "Edit4", "Entity avatar:",
                  "picture of the avatar of the entity the player talks to"),
        flagField("CharacterImage", "AvatarEnabled", &C::avatarEnabled, "CheckBox1", "Show avatars",
                  "avatars are shown"),
        flagField("CharacterImage", "Overlay", &C::avatarOverlay, "CheckBox4", "Avatar overlay",
                  "black pixels of the avatar are transparent"),
        numberField("CharacterImage", "Left", &C::avatarLeft, "SpinEdit6", "Left:", "avatar position on the panel"),
        numberField("CharacterImage", "Top", &C::avatarTop, "SpinEdit5", "Top:", "avatar position on the panel"),
        flagField("CharacterName", "CharacterNameEnabled", &C::characterNameEnabled, "CheckBox5",
                  "Show character names", "the speaker's name is shown"),
        numberField("CharacterName", "Left", &C::nameLeft, "SpinEdit7", "Left:", "name position on the panel"),
        numberField("CharacterName", "Top", &C::nameTop, "SpinEdit8", "Top:", "name position on the panel"),
        textField("Main", "Starton", F::Choice, &C::startOn, "ComboBox2", "Start on:",
                  "engine event that starts a conversation: Click or Scan"),
        textField("Appearance", "bgimage", F::Picture, &C::bgImage, "Edit5", "Background\nimage:",
                  "panel background picture"),
        flagField("Panel", "Transparent", &C::panelTransparent, "CheckBox2", "Transparent",
                  "transparency flag of the panel in the game (the preview does not use it)"),
        flagField("Panel", "overlay", &C::panelOverlay, "CheckBox3", "Black is transparent color",
                  "the panel background's bottom-left colour is transparent", "Panel", "Overlay"),
        flagField("Panel", "Placeonbottom", &C::placeOnBottom, "RadioButton1", "Place on bottom",
                  "the panel sits at the bottom edge of the screen (else \"Place free\")", nullptr, nullptr,
                  "RadioButton2"),
        numberField("Panel", "Left", &C::panelLeft, "SpinEdit2", "Left:",
                    "panel position on the screen when placed free"),
        numberField("Panel", "Top", &C::panelTop, "SpinEdit1", "Top:",
                    "panel position on the screen when placed free"),
        textField("Appearance", "nextup", F::Picture, &C::nextUp, "Edit6", "Next up:",
                  "next button picture, normal state"),
        textField("Appearance", "nextover", F::Picture, &C::nextOver, "Edit7", "Next over:",
                  "next button picture under the mouse pointer"),
        textField("Appearance", "nextdown", F::Picture, &C::nextDown, "Edit8", "Next down:",
                  "next button picture while pressed"),
        numberField("NextButton", "Left", &C::nextLeft, "SpinEdit4", "Left:", "next button position on the panel"),
        numberField("NextButton", "Top", &C::nextTop, "SpinEdit3", "Top:", "next button position on the panel"),
        textField("Appearance", "choiceup", F::Picture, &C::choiceUp, "Edit9", "Choice up:",
                  "choice button picture, normal state"),
        textField("Appearance", "choiceover", F::Picture, &C::choiceOver, "Edit10", "Choice over:",
                  "choice button picture under the mouse pointer"),
        textField("Appearance", "choicedown", F::Picture, &C::choiceDown, "Edit11", "Choice down:",
                  "choice button picture while pressed"),
        numberField("DecisionTextBox", "Left", &C::decisionLeft, "SpinEdit9", "Left:",
                    "first choice button position on the panel"),
        numberField("DecisionTextBox", "Top", &C::decisionTop, "SpinEdit10", "Top:",
                    "first choice button position on the panel"),
        numberField("DecisionTextBox", "DistanceX", &C::decisionDistanceX, "SpinEdit11", "Left dist:",
                    "horizontal step from one choice to the next", "DecisionTextbox", "DistanceX"),
        numberField("DecisionTextBox", "DistanceY", &C::decisionDistanceY, "SpinEdit12", "Top dist:",
                    "vertical step from one choice to the next"),
        numberField("TextBox", "Left", &C::textLeft, "SpinEdit13", "Left:",
                    "position of the first line of spoken text on the panel"),
        numberField("TextBox", "Top", &C::textTop, "SpinEdit14", "Top:",
                    "position of the first line of spoken text on the panel"),
        textField("Font", "PlayerFont", F::Font, &C::playerFont, "Edit12", "Player font:",
                  "font of the player's text and of the choice texts"),
        textField("Font", "EntityFont", F::Font, &C::entityFont, "Edit13", "Entity font:",
                  "font of the entity's text"),
        textField("Font", "CharacterTextBoxFont", F::Font, &C::characterTextBoxFont, "Edit14", "Char font:",
                  "font of the character name", "Font", "CharacterTextboxFont"),
    };
    return table;
}

bool PanelField::same(const PanelConfig& a, const PanelConfig& b) const
{
    if (text)
        return a.*text == b.*text;
    if (number)
        return a.*number == b.*number;
    // Reached when neither text nor number is set; flag is dereferenced without a test, so it must
    // be set then.
    return a.*flag == b.*flag;
}

// The value as text, whatever its type: strings unchanged, numbers in decimal, flags as 1 or 0.
std::string PanelField::valueText(const PanelConfig& c) const
{
    if (text)
        return c.*text;
    if (number)
        return std::to_string(c.*number);
    return c.*flag ? "1" : "0";
}

namespace {

// Byte offsets of the characters of a UTF-8 text (a malformed byte counts as one character).
std::vector<std::size_t> characterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    // A byte of the form 10xxxxxx continues the character before it and starts none, but the first
    // byte of the text counts as a start whatever it is. A two-byte letter followed by "#" gives
    // the starts 0 and 2.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 || starts.empty())
            starts.push_back(i);
    return starts;
}

// Whether the character at index is a lone "b" or "i". The index must be below starts.size(); the
// caller checks the length first.
bool isStyleLetter(const std::string& text, const std::vector<std::size_t>& starts, std::size_t index)
{
    const std::size_t begin = starts[index];
    // The last character has no following start, so it ends with the text.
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
    // Entries go out under section and key, not under the read names that panelConfigFrom uses.
    for (const PanelField& f : panelFields()) {
        if (f.text)
            doc.writeString(f.section, f.key, config.*(f.text));
        else if (f.number)
            doc.writeInteger(f.section, f.key, config.*(f.number));
        else
            doc.writeBool(f.section, f.key, config.*(f.flag));
    }
    doc.saveTo(path);
}

PanelConfig load_config(const std::string& path)
{
    return panelConfigFrom(IniDocument::readFile(path));
}

// Overwrites every member that has a row, so a default set in PanelConfig does not survive for it;
// numbers are read with 0 and flags with false as the fallback.
PanelConfig panelConfigFrom(const IniDocument& doc)
{
    PanelConfig config;
    for (const PanelField& f : panelFields()) {
        if (f.text)
            config.*(f.text) = doc.readString(f.readSection, f.readKey);
        else if (f.number)
            config.*(f.number) = doc.readInteger(f.readSection, f.readKey, 0);
        else
            config.*(f.flag) = doc.readBool(f.readSection, f.readKey, false);
    }
    return config;
}

// Tells a path from a font descriptor by its form alone, without looking at the disk: a colon and
// backslash anywhere in the field make it a path, while "Arial#12" is none.
bool isBitmapFont(const std::string& field)
{
    if (field.find(":\\") != std::string::npos)
        return true;
#ifndef _WIN32
    // Outside Windows an absolute path starts with a slash. The test for empty must come first,
    // since front() needs a character.
    if (!field.empty() && field.front() == '/')
        return true;
#endif
    return false;
}

// Compares row by row through the table, stopping at the first difference.
bool operator==(const PanelConfig& a, const PanelConfig& b)
{
    const std::vector<PanelField>& fields = panelFields();
    return std::all_of(fields.begin(), fields.end(), [&](const PanelField& f) { return f.same(a, b); });
}

// Reads face, "#", point size and optional style letters. "Arial#12bi" gives Arial, 12, bold and
// italic. Null when "#" or the size is missing, when the size holds anything but digits, or when
// it is outside 1 to kMaxPointSize.
std::optional<FontDescriptor> parseFontDescriptor(const std::string& field)
{
    // The first "#" ends the face, so a face cannot contain one: in "A#B#12" the size would begin
    // with "B" and is refused.
    const std::size_t hash = field.find('#');
    if (hash == std::string::npos)
        return std::nullopt;
    FontDescriptor font;
    font.face = field.substr(0, hash);

    // Style letters from the last two characters: the second-to-last, then the last.
    const std::vector<std::size_t> starts = characterStarts(field);
    // Lengths and positions below count characters, not bytes, so a face with non-ASCII letters
    // does not shift them.
    const std::size_t length = starts.size();
    std::string letters;
    // Both positions are tested independently. In "Arial#1b2" the "b" is taken as a style letter,
    // but the size then spans "1b" and the digit check refuses the field.
    if (length >= 2 && isStyleLetter(field, starts, length - 2))
        letters += field[starts[length - 2]];
    if (length >= 1 && isStyleLetter(field, starts, length - 1))
        letters += field[starts[length - 1]];
    // Two letters set both styles without a look at which they are, so "ib" reads like "bi".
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
    // Turns the byte offset of "#" into a character index. "#" is a single byte that starts a
    // character, so the loop finds it.
    while (hashIndex < length && starts[hashIndex] != hash)
        ++hashIndex;
    // For "Arial#12bi" this is 10 - 6 - 2 = 2. Signed, because the result can be negative: in
    // "Ab#" the "b" of the face counts as a style letter, giving 3 - 3 - 1 = -1.
    const long count = static_cast<long>(length) - static_cast<long>(hashIndex + 1) -
                       static_cast<long>(letters.size());
    if (count <= 0)
        return std::nullopt;
    // A positive count guarantees that a character follows "#", so this index is in range.
    const std::size_t begin = starts[hashIndex + 1];
    const std::size_t endIndex = hashIndex + 1 + static_cast<std::size_t>(count);
    // With style letters the size ends where the first of them starts; without any, endIndex
    // equals length and the size runs to the end of the field.
    const std::size_t end = endIndex < length ? starts[endIndex] : field.size();
    long size = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = field[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        size = size * 10 + (c - '0');
        // Checked after each digit, so a long run of digits cannot overflow: size is at most 4096
        // before the next multiplication.
        if (size > kMaxPointSize)
            return std::nullopt;
    }
    // Refuses a size made of zeros only; leading zeros before another digit are accepted.
    if (size <= 0)
        return std::nullopt;
    font.pointSize = static_cast<int>(size);
    return font;
}

// The counterpart of parseFontDescriptor; Arial, 12 and bold give "Arial#12b". Nothing is checked
// here: the text reads back only when the face holds no "#" and the size is from 1 to
// kMaxPointSize.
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
