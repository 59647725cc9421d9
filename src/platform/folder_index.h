#pragma once
// Which entry of a folder has a given name when case is ignored, answered without reading the
// folder each time: the folder's names are read once into an index that the kernel's notices of
// changes (inotify) keep current. An entry made, removed or renamed by anyone (this program, the
// user's file manager, the player, a second instance) is seen by the next question after the
// change. A folder whose status changed while no notice came (a file system that does not tell
// of every change), or whose notices overflowed, is read again; one that cannot be watched is
// read at every question, as without an index.

#include <string>
#include <string_view>

// The name on disk (as the file system holds it) of an entry of the folder (a native path)
// whose name, read as Windows-1252, equals name (Windows-1252) ignoring case; empty when there is
// none. When several do, one of them. Safe to call from any thread.
std::string FolderIndexFind(const std::string& folderNative, std::string_view name);

// Starts answering from indexes (the kernel's notices are asked for at the first question); a
// second call changes nothing. Before it, and after FolderIndexFinish, every question reads its
// folder: the same answers, at the cost of a reading each.
void FolderIndexStart();
// Stops watching and forgets every index.
void FolderIndexFinish();
