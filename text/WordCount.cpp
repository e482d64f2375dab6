// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/WordCount.h"

#include <QTextBoundaryFinder>

namespace text {

// Steps from one word boundary to the next and counts the pieces with a letter or digit in them;
// UTF-8 text is converted to a QString first.
std::size_t countWords(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    std::size_t words = 0;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        for (qsizetype i = start; i < end; ++i) {
            if (text.at(i).isLetterOrNumber()) {
                ++words;
                // One hit settles the piece: "abc" adds one, not three.
                break;
            }
        }
        start = end;
    }
    return words;
}

std::size_t countWordsUtf8(std::string_view text)
{
    // The size is passed, so the view needs no terminating zero.
    return countWords(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace text
