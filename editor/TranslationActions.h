// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The translations of the open conversation: File, Translations, "Export texts for
// translation..." and "Build translated conversation...", and Tools, "Check translation...".
// They work on the document and never change it.
#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace convoria {

class ConversationDocument;

class TranslationActions : public QObject {
    Q_OBJECT
public:
    // window: the owner of the dialogs and message boxes.
    TranslationActions(ConversationDocument& document, QWidget* window);

    // Adds the Translations menu to file and "Check translation..." to tools.
    void addTo(QMenu* file, QMenu* tools);

    // The texts as a .pot, .po or .csv; an existing file is updated, its translations kept.
    void exportTexts();
    // The conversation in a translation's language, written in its code page.
    void buildTranslated();
    // What a translation still lacks and which of its texts will not fit the panel.
    void checkTranslation();

    QAction* ExportTexts1 = nullptr;
    QAction* BuildTranslated1 = nullptr;
    QAction* CheckTranslation1 = nullptr;

private:
    QString folder() const;
    QString fileName() const;

    ConversationDocument& document_;
    QWidget* window_;
};

} // namespace convoria
