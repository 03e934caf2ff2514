#pragma once
// The program's state folder: where the edit journals and the records of
// safety copies are kept, private to the user.

#include <QString>

// $XDG_STATE_HOME/vornemo, by default ~/.local/state/vornemo.
QString stateFolder();
// Makes the folder and any missing parents, private to us as the XDG rules
// ask; false unless it is then a folder of ours (not a link to one).
bool makePrivateFolder(const QString &path);
// The random part of the names in it is randomName() (base/posixfile.h).
