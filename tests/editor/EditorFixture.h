// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared set-up of the editor window tests: the main window and the placement dialog,
// created in start-up order, with scripted prompts.
#include "core/DialogTree.h"
#include "core/EditorCommands.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/PMain.h"
#include "editor/PPlace.h"
#include "ui/ProgramFolder.h"
#include "ui/ScriptedPrompts.h"

#include <QtWidgets>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace editortest {

// The window tests run with a program folder of their own, so that "Recent.txt" never lands
// beside the test programs, and with settings of their own, so that no setting of the user
// changes what the commands do. A test may point the program folder elsewhere.
struct TestProgramFolder {
    QTemporaryDir dir;
    TestProgramFolder()
    {
        ui::setProgramFolder(dir.path());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
        // On Windows the native settings are the registry, which no path moves: files there too.
        QSettings::setDefaultFormat(QSettings::IniFormat);
    }
};
inline TestProgramFolder testProgramFolder;

struct Windows {
    ui::ScriptedPrompts prompts;
    std::unique_ptr<convoria::TForm1> form;
    std::unique_ptr<convoria::TForm2> place;

    explicit Windows(const QString& file = {})
    {
        form = std::make_unique<convoria::TForm1>(nullptr, file);
        place = std::make_unique<convoria::TForm2>(form->document(), form.get());
        form->setPlacementDialog(place.get());
    }
    ~Windows()
    {
        place.reset();
        form.reset();
    }
    core::DialogTree& tree() { return form->document().tree(); }
    // Root, then n spoken dialogs "t1".."tn" added at the end.
    void spoken(int n)
    {
        for (int i = 1; i <= n; ++i) {
            form->Memo1->setPlainText(QStringLiteral("t%1").arg(i));
            form->SpeedButton7Click();
        }
    }
    void choices(const QStringList& texts)
    {
        for (const QString& t : texts) {
            form->Edit5->setText(t);
            form->SpeedButton8Click();
        }
    }
    core::DialogNode* find(const std::string& text)
    {
        core::DialogNode* hit = nullptr;
        tree().forEach([&](core::DialogNode* n) {
            if (!hit && n->text() == text)
                hit = n;
        });
        return hit;
    }
    // The text of the dialog that holds the node with this text, or "<missing>".
    std::string dialogOf(const std::string& text)
    {
        core::DialogNode* n = find(text);
        return n && n->parent() ? std::string(n->parent()->text()) : std::string("<missing>");
    }
    // Adds through the placement dialog: setup picks the placement, then Add is clicked.
    void placeWith(bool decision, const std::function<void()>& setup)
    {
        const bool atEnd = form->CheckBox3->isChecked();
        form->CheckBox3->setChecked(false);
        QTimer::singleShot(0, place.get(), [this, setup] {
            setup();
            QTest::mouseClick(place->Button1, Qt::LeftButton);
        });
        if (decision)
            form->SpeedButton11Click();
        else
            form->SpeedButton7Click();
        form->CheckBox3->setChecked(atEnd);
    }
    void select(const std::string& text) { form->selectNode(find(text)); }
    QModelIndex indexOf(const std::string& text) { return form->document().model()->indexOf(find(text)); }
    void showAndWait()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Shown and active, so that the keyboard focus goes to the window.
    void showActive()
    {
        showAndWait();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void clickNode(const std::string& text)
    {
        const QModelIndex index = indexOf(text);
        form->treeView()->scrollTo(index);
        QTest::mouseClick(form->treeView()->viewport(), Qt::LeftButton, {},
                          form->treeView()->visualRect(index).center());
    }
};

inline std::string dump(const core::DialogTree& tree)
{
    std::ostringstream out;
    tree.forEach([&](const core::DialogNode* n) {
        out << std::string(2 * core::DialogTree::levelOf(n), ' ') << n->text() << '\n';
    });
    return out.str();
}

// Whether every node with children is expanded in the view.
inline bool allExpanded(convoria::TForm1& form)
{
    bool all = true;
    form.document().tree().forEach([&](const core::DialogNode* n) {
        if (n->hasChildren() && !form.treeView()->isExpanded(form.document().model()->indexOf(n)))
            all = false;
    });
    return all;
}

} // namespace editortest
