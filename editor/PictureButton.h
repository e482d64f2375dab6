// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture buttons of the main window: small pictures of our own that say what each
// button does, reachable with Tab, pressed with Space, with a visible frame while they have
// the keyboard focus.
#include <QIcon>
#include <QToolButton>

namespace convoria {

enum class Picture {
    UpdateNode,       // a pencil writing on a line
    AddDialog,        // a speech bubble with a plus
    AddChoice,        // a list with a plus
    RemoveChoice,     // a list with a minus
    ClearChoices,     // a list with a cross
    AddDecision,      // a path that forks, with a plus
    AddVariable,      // "x=" with a plus
    AddCall,          // "f()" with a plus
    AddGoto,          // a jump arrow with a plus
    AddDeleteAction,  // a crossed-out bubble with a plus
    Search,           // a magnifying glass
    DeleteNode,       // a red waste bin
    GenerateProject,  // a folder with a gear
    Exit,             // an open door with an arrow leading out
};

// The picture, drawn at any size; disabled buttons show it faded.
QIcon pictureIcon(Picture picture);

class PictureButton : public QToolButton {
    Q_OBJECT
public:
    PictureButton(Picture picture, QWidget* parent = nullptr);
    Picture picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
};

} // namespace convoria
