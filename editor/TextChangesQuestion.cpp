// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/TextChangesQuestion.h"

#include "core/DialogFile.h"
#include "core/References.h"

#include <QStringList>

namespace convoria {

// Builds the question from a heading, one entry for each listed text and the caller's closing
// line. count is the full number of affected texts and may be larger than listed, which holds just
// those to be quoted. The function only formats: it changes no text and reads the string views
// during the call, so their storage must live until it returns.
QString textChangesQuestion(int count, const std::vector<TextChangeLine>& listed, const QString& ask)
{
    QString text = count == 1 ? QStringLiteral("1 text will be shortened or changed when saved:")
                              : QStringLiteral("%1 texts will be shortened or changed when saved:").arg(count);
    for (const TextChangeLine& line : listed) {
        // A text can be both cut and altered; the reasons are then joined by a comma.
        QStringList what;
        if (line.shortened)
            what << QStringLiteral("cut to %1 characters").arg(core::kMaxStoredText);
        if (line.replaced)
            what << QStringLiteral("characters written as \"?\"");
        const std::string words = core::firstWords(line.text, 40);
        text += QStringLiteral("\n- node %1%2: \"%3\" (%4)")
                    .arg(line.index)
                    .arg(line.dialog > 0 ? QStringLiteral(" in Dialog%1").arg(line.dialog) : QString())
                    .arg(QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size())))
                    .arg(what.join(QStringLiteral(", ")));
    }
    // With count 15 and 12 listed entries this adds "- and 3 more"; when all are listed nothing is
    // added.
    if (count > static_cast<int>(listed.size()))
        text += QStringLiteral("\n- and %1 more").arg(count - static_cast<int>(listed.size()));
    text += QLatin1Char('\n') + ask;
    return text;
}

} // namespace convoria
