// Copying, moving and deleting whole folder trees, silently: each answers
// true or false and never asks or throws.
#pragma once

#include <QString>

namespace platform {

// Deletes the folder with everything in it. Refuses (false) an empty path, a
// relative path and a root ("/", "C:\"), and a path that is not a folder. A
// symbolic link met inside the tree is removed itself, its target is left
// alone; a path that is itself a link loses the link only. False on any failure.
bool DeleteFolderTree(const QString &path);

// Copies the folder `from` with everything in it to `to`, creating `to` and
// overwriting files of the same names there. Symbolic links are copied as links.
bool copyFolderTree(const QString &from, const QString &to);

// Moves the folder `from` to `to`, which must not exist yet; across file
// systems the tree is copied and then deleted. False leaves `from` in place.
bool moveFolderTree(const QString &from, const QString &to);

} // namespace platform
