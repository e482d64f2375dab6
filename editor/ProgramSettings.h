#pragma once
// Convoria's own settings, kept per user (QSettings). Each is read where it is used, so a
// change in the Options window holds from the next command on.

namespace convoria::settings {

// Whether goto and delete nodes keep naming their dialogs when dialogs are renumbered.
// Off unless the author switched it on.
bool keepReferences();
void setKeepReferences(bool on);

} // namespace convoria::settings
