// SPDX-License-Identifier: GPL-3.0-or-later
// The files translators work in: gettext's PO (and its template, POT) and CSV for
// spreadsheets (UTF-8, RFC 4180). Readers return the catalog or throw Failure with the file's
// name and line; writers return the bytes.
#pragma once
#include "core/Translation.h"

#include <string>
#include <string_view>

namespace core {

enum class TranslationFormat {
    Template,  // .pot: every translation empty, no language
    Po,        // .po
    Csv,       // .csv
};
// By the name's extension (case-insensitive); .po for any other.
TranslationFormat translationFormatOf(std::string_view path);

// PO: a header entry (Language, UTF-8), then per entry the comments translators read
// ("#." who speaks, the line before; "#:" the places; "#," fuzzy and max-length; "#|" the
// text a fuzzy translation was made for), msgid and msgstr; obsolete entries as "#~".
// project names the conversation in the header.
std::string writePo(const TranslationCatalog& catalog, bool asTemplate, std::string_view project);
TranslationCatalog readPo(std::string_view bytes, const std::string& name);

// CSV: the columns source,translation,kind,speaker,dialogs,context,max_length, one row per
// entry in reading order. kind is "spoken", "choice" or "spoken, choice", with "fuzzy "
// before it for a fuzzy translation; obsolete entries follow as a block whose kind is
// "obsolete". The reader finds the columns by their names (source is required) and skips a
// UTF-8 byte order mark.
std::string writeTranslationCsv(const TranslationCatalog& catalog);
TranslationCatalog readTranslationCsv(std::string_view bytes, const std::string& name);

// The whole file, by its extension. Reading throws Failure ("Cannot open file ..." or the
// reader's error); writing goes through the kit's safe writer.
TranslationCatalog readTranslationFile(const std::string& path);
void writeTranslationFile(const TranslationCatalog& catalog, const std::string& path, std::string_view project);

// The language a translation file is for: its Language header, else a language code that
// ends the file's name ("example.pl.po", "ru.csv"); empty when neither says.
std::string languageOfTranslation(const TranslationCatalog& catalog, std::string_view path);

} // namespace core
