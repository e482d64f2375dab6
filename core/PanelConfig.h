// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PanelConfig: how the conversation panel looks in the game. 33 entries in an INI file,
// read and written with the semantics of the Windows profile functions (core/IniFile.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace core {

class IniDocument;

enum class StartMode { Click, Scan };

// The 33 values as plain data; the panel designer binds them to its controls.
struct PanelConfig {
    // CharacterImage
    std::string playerImage = "C:\\";       // 1  PlayerImage
    std::string entityImage = "C:\\";       // 2  EntityImage
    bool avatarEnabled = false;             // 3  AvatarEnabled
    bool avatarOverlay = false;             // 4  Overlay
    std::int32_t avatarLeft = 0;            // 5  Left
    std::int32_t avatarTop = 0;             // 6  Top
    // CharacterName
    bool characterNameEnabled = false;      // 7  CharacterNameEnabled
    std::int32_t nameLeft = 0;              // 8  Left
    std::int32_t nameTop = 0;               // 9  Top
    // Main
    std::string startOn = "Click";          // 10 Starton (the list's text, "Click" or "Scan")
    // Appearance / Panel
    std::string bgImage = "C:\\";           // 11 Appearance bgimage
    bool panelTransparent = false;          // 12 Panel Transparent
    bool panelOverlay = false;              // 13 Panel overlay ("Black is transparent color")
    bool placeOnBottom = true;              // 14 Panel Placeonbottom
    std::int32_t panelLeft = 0;             // 15 Panel Left
    std::int32_t panelTop = 0;              // 16 Panel Top
    std::string nextUp = "C:\\";            // 17 Appearance nextup
    std::string nextOver = "C:\\";          // 18 Appearance nextover
    std::string nextDown = "C:\\";          // 19 Appearance nextdown
    std::int32_t nextLeft = 0;              // 20 NextButton Left
    std::int32_t nextTop = 0;               // 21 NextButton Top
    std::string choiceUp = "C:\\";          // 22 Appearance choiceup
    std::string choiceOver = "C:\\";        // 23 Appearance choiceover
    std::string choiceDown = "C:\\";        // 24 Appearance choicedown
    std::int32_t decisionLeft = 0;          // 25 DecisionTextBox Left
    std::int32_t decisionTop = 0;           // 26 DecisionTextBox Top
    std::int32_t decisionDistanceX = 0;     // 27 DecisionTextBox DistanceX
    std::int32_t decisionDistanceY = 0;     // 28 DecisionTextBox DistanceY
    std::int32_t textLeft = 0;              // 29 TextBox Left
    std::int32_t textTop = 0;               // 30 TextBox Top
    std::string playerFont;                 // 31 Font PlayerFont
    std::string entityFont;                 // 32 Font EntityFont
    std::string characterTextBoxFont;       // 33 Font CharacterTextBoxFont
};

// How a value is kept in the file and shown in Vistrel's window.
enum class FieldKind {
    Picture,    // a picture's path: a text field with a "..." picker
    Font,       // a font descriptor or a glyph sheet's path: a text field with "tt" and "img"
    Choice,     // a text picked from a list ("Start on:")
    Number,     // a whole number: a spin field
    Flag,       // a tick box
    Placement,  // a flag shown as two radio buttons: control for true, otherControl for false
};

// One value of the PanelConfig: where the file keeps it, what it holds, and the control of
// Vistrel's designer window that shows it. Exactly one of text, number and flag is set, by
// kind (Picture, Font and Choice: text; Number: number; Flag and Placement: flag).
struct PanelField {
    const char* section;      // the section and key it is written under
    const char* key;
    const char* readSection;  // the spelling it is read with (the same entry: names match
    const char* readKey;      // without regard to case)
    FieldKind kind;
    const char* control;       // the designer control's name
    const char* otherControl;  // Placement: the radio button that stands for false; else null
    const char* caption;       // the control's label or text in the window
    const char* meaning;       // what the value stands for, in a few words
    std::string PanelConfig::*text = nullptr;
    std::int32_t PanelConfig::*number = nullptr;
    bool PanelConfig::*flag = nullptr;

    // Whether a and b hold the same value in this field.
    bool same(const PanelConfig& a, const PanelConfig& b) const;
    // The value as the file writes it ("1"/"0" for flags), for messages and comparisons.
    std::string valueText(const PanelConfig& c) const;
};

// The 33 fields in the order they are written and read. Saving, loading, the comparison
// below and Vistrel's window (loading its controls, reading them back, its previews) all
// work from this table.
const std::vector<PanelField>& panelFields();

// Whether every one of the 33 values is the same.
bool operator==(const PanelConfig& a, const PanelConfig& b);
inline bool operator!=(const PanelConfig& a, const PanelConfig& b) { return !(a == b); }

// save_config: writes the 33 entries to path (created if needed), each replacing its entry
// where it stands; every other line of the file survives. The file stays Windows-1252 while
// that holds every text, and becomes UTF-8 with a byte order mark otherwise. Throws Failure
// ("Unable to write to %s") when the file cannot be written.
void save_config(const PanelConfig& config, const std::string& path);

// load_config: reads the 33 entries; a missing file or key gives the read defaults
// (empty texts, 0, false, "Place free"). A name that exists but is no readable regular file
// throws Failure ("Cannot open file ...").
PanelConfig load_config(const std::string& path);
// The 33 entries of a PanelConfig already read, as load_config reads them.
PanelConfig panelConfigFrom(const IniDocument& doc);

// A TrueType font as a descriptor describes it.
struct FontDescriptor {
    std::string face;
    int pointSize = 0;
    bool bold = false;
    bool italic = false;
};

// A field holds a bitmap font (a glyph sheet path) when it contains ":\"; on systems other
// than Windows an absolute path beginning with "/" counts too.
bool isBitmapFont(const std::string& field);
// Parses the TrueType form "Face#12bi" by the descriptor's steps; no value when the text
// holds no "#" or its size is no decimal number from 1 to 4096 (no font can be built then).
std::optional<FontDescriptor> parseFontDescriptor(const std::string& field);
// Builds "Face#size" + "b" + "i".
std::string makeFontDescriptor(const std::string& face, int pointSize, bool bold, bool italic);

} // namespace core
