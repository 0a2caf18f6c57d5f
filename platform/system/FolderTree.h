// Copying, moving and deleting whole folder trees, silently: each answers
// true or false and never asks or throws.
#pragma once

#include <QString>

namespace platform {

// The lexical half of the safety decision, with no file-system access: the
// path with "\" taken as "/" and "." and ".." resolved the way the file system
// resolves them ("/.." is "/"), or an empty string when the path is empty or
// relative. "C:" prefixes are kept as the root they name.
QString normalTreePath(const QString &path);

// Whether a folder tree at `path` may be deleted, moved away or written into,
// judged on its spelling alone: refused are empty and relative paths, "/" and
// drive roots however spelt, and `home` itself or any folder above it.
bool isSafeTreePathText(const QString &path, const QString &home);

// The whole decision: the spelling as above, then the real location of the
// parent (symbolic links resolved), so neither ".." nor a link in the parent
// chain can lead to a root or the home folder; a path that is itself a link
// is refused when the link leads there. `home` defaults to the user's home.
bool isSafeTreePath(const QString &path);
bool isSafeTreePath(const QString &path, const QString &home);

// Deletes the folder with everything in it. Refuses (false) every path that
// isSafeTreePath refuses, and a path that is not a folder. A symbolic link met
// inside the tree is removed itself, its target is left alone; a path that is
// itself a link loses the link only. False on any failure.
bool DeleteFolderTree(const QString &path);

// Copies the folder `from` with everything in it to `to`, creating `to` and
// overwriting files of the same names there. Symbolic links are copied as
// links. `to` must pass isSafeTreePath.
bool copyFolderTree(const QString &from, const QString &to);

// Moves the folder `from` to `to`, which must not exist yet; across file
// systems the tree is copied and then deleted. Both must pass isSafeTreePath.
// False leaves `from` in place.
bool moveFolderTree(const QString &from, const QString &to);

} // namespace platform
