// Publishing a written file under its name without ever replacing what is
// there, and the placeholder that holds a name where the file system offers
// no other way. Included by platform/FileSystem.h.
#pragma once

#include <string>

namespace platform {

// Gives the file at `from` the name `to` without ever replacing anything
// there: a hard link, then the unlink of `from`; else a no-replace rename;
// else a placeholder of its own takes the name first and `from` is renamed
// over it. False when `to` is taken (errno EEXIST) or the system refuses;
// `from` is then left as it was. A kill leaves no part of the file under the
// name: at most the placeholder, which tells by itself that it is one.
bool PublishNoReplace(const std::string& from, const std::string& to);

// Tests: the way SaveFile and PublishNoReplace publish a file that must not
// replace one. Best: every way in turn, an unnamed file first. The others
// stand for a system that has only that way: NamedTemporary writes a named
// temporary file, published as Best publishes it; LinkPlaceholder and
// EmptyPlaceholder hold the name with that placeholder.
enum class PublishWay { Best, NamedTemporary, LinkPlaceholder, EmptyPlaceholder };
void UsePublishWay(PublishWay way);
// Tests: a placeholder way calls this once its placeholder holds the name,
// before the rename (null: nothing).
void OnPlaceholderTaken(void (*hook)());

// Removes the placeholder a save left under a name when it was killed before
// its rename; true when it did. The first way's placeholder is a symbolic
// link of this user's whose text names the saving process's temporary file
// (it never resolves); the last way's, where there are no links, is an empty
// file of this user's, mode 0600, whose stamp names the saving process. Only
// a placeholder of a process that no longer runs goes.
bool RemoveStalePlaceholder(const std::string& path);

}  // namespace platform
