// Shared by the folder-tree tests: the spellings no deleting function may act on, and a
// child-process sandbox in which every file system is read-only.
#pragma once

#include <QString>

namespace treetest {

// Roots, drive roots and relative spellings, as a user or a setting might type them.
extern const char *const kDangerousSpellings[17];

// Enters a private mount namespace (inside a user namespace when not root) in which every
// mount is read-only, and proves it on `writable`. Only for a forked child.
bool sandboxReadOnly(const QString &writable);

} // namespace treetest
