// The document commands of the main window: opening and saving conversations, the recent
// list, the configuration file, the other windows and the project generator.
#include "editor/PMain.h"

#include "core/DialogFile.h"
#include "core/Failure.h"
#include "editor/DialogTreeView.h"
#include "editor/PPlace.h"
#include "ui/Prompts.h"

namespace convoria {

bool TForm1::openDocument(const QString& path, bool addToRecent)
{
    try {
        ++quietSelection_;
        core::load(tree_, path.toStdString());
        --quietSelection_;
    } catch (const core::Failure& failure) {
        --quietSelection_;
        ui::prompts().error(this, QString::fromStdString(failure.what()));
        return false;
    }
    documentPath_ = path;
    updateCaption();
    expandAllNodes();
    if (placement_)
        placement_->refreshchoices();
    changed_ = false;
    if (addToRecent)
        addToRecentMenu(path);
    return true;
}

void TForm1::updateCaption()
{
    setWindowTitle(documentPath_.isEmpty() ? QStringLiteral("Convoria")
                                           : QStringLiteral("Convoria [") + documentPath_ + QLatin1Char(']'));
}

void TForm1::ReadRecent() {}
void TForm1::addToRecentMenu(const QString&) {}

bool TForm1::FormClose() { return true; }

void TForm1::New1Click() {}
void TForm1::Open1Click() {}
void TForm1::Save1Click() {}
void TForm1::SaveAs1Click() {}
void TForm1::Exit1Click() { close(); }
void TForm1::SpeedButton5Click() {}
void TForm1::SpeedButton6Click() {}
void TForm1::Edit4Click() {}
void TForm1::TreeView1DblClick() {}
void TForm1::N4Click() {}
void TForm1::empty1Click() {}
void TForm1::empty2Click() {}
void TForm1::empty3Click() {}
void TForm1::empty4Click() {}
void TForm1::Options1Click() {}
void TForm1::Open4Click() {}
void TForm1::About1Click() {}

} // namespace convoria
