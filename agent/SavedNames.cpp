/*
 * Chooses numbered result names for articles whose first name is taken, caching for each family
 * which numbers are taken and which Message-ID each holds. Choose first looks up the article's
 * Message-ID in the family's cache and rereads that file to confirm it. Otherwise it probes
 * numbers upward from the family's free mark, recording each taken file's Message-ID, until it
 * meets a free name or the article's own file. Written moves the free mark past the number just
 * written, or drops the family when the number is not the mark. Each file opened for its
 * Message-ID is counted in Reads.
 */
#include "agent/SavedNames.h"

#include <cstdio>

#include "newsclient/EMailHeader.h"
#include "platform/FileSystem.h"

namespace {

// Once the family's free mark passes this number, Choose gives Exhausted.
constexpr std::uint64_t kLastNumber = 0xFFFFFFFFu;

bool IsBlank(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\v' && *p != '\f' && *p != '\r')
            return false;
    return true;
}

}  // namespace

bool SavedNames::IsTaken(const zstring& path) {
    platform::FileEntry entry;
    // A name that cannot be stat'ed counts as free; a placeholder that cannot be removed stays
    // taken.
    if (!platform::StatEntry(path.c_str(), entry, false)) return false;
    // The placeholder of a save killed before its rename holds no article.
    if ((entry.IsSymlink() || (entry.IsRegular() && entry.size == 0)) &&
        platform::RemoveStalePlaceholder(path.c_str()))
        return false;
    return true;
}

std::string SavedNames::StoredMessageId(const zstring& path) {
    EMailHeader stored;
    if (!stored.Load(path)) return std::string();
    const char* id = stored.messageId.c_str();
    return IsBlank(id) ? std::string() : std::string(id);
}

std::string SavedNames::Read(const zstring& path) {
    ++reads_;
    return StoredMessageId(path);
}

zstring SavedNames::Family::Path(std::uint64_t number) const {
    // Number 0 is the first name itself; 7 gives the base, then ".007", then the extension, and
    // 1234 gives ".1234".
    if (number == 0) return zstring(first.c_str());
    char digits[24];
    std::snprintf(digits, sizeof digits, ".%03u", static_cast<unsigned>(number));
    zstring path = (base + digits).c_str();
    path.append(extension.c_str());
    return path;
}

std::string SavedNames::Key(const zstring& name, const zstring& extension) {
    std::string key = name.c_str();
    // The newline separator keeps name "a" with extension "bc" apart from name "ab" with extension
    // "c".
    key += '\n';
    key += extension.c_str();
    return key;
}

SavedNames::Family& SavedNames::Find(const zstring& name, const zstring& extension) {
    auto [it, added] = families_.try_emplace(Key(name, extension));
    Family& f = it->second;
    if (added) {
        // The numbers go before the extension; a dot in the directory part is
        // not the extension's.
        f.first = name.c_str();
        const std::size_t slash = f.first.rfind('/');
        std::size_t dot = f.first.rfind('.');
        // For "d.x/file" the only dot lies before the slash, so the base is the whole name; for
        // "d/file.txt" the base is "d/file".
        if (dot != std::string::npos && slash != std::string::npos && dot < slash)
            dot = std::string::npos;
        f.base = dot == std::string::npos ? f.first : f.first.substr(0, dot);
        f.extension = extension.c_str();
    }
    return f;
}

SavedNames::Choice SavedNames::Choose(const zstring& name, const zstring& extension,
                                      const zstring& messageId) {
    Family& f = Find(name, extension);
    const std::string id = messageId.c_str();
    Choice choice;
    for (;;) {
        // Blank Message-IDs are never stored in holder, so an article with an empty ID is never
        // found as Same and always gets a free number or Exhausted.
        const auto known = f.holder.find(id);
        if (known != f.holder.end()) {
            choice.path = f.Path(known->second);
            if (!id.empty() && Read(choice.path) == id) {
                choice.kind = Same;
                choice.number = known->second;
                return choice;
            }
            // The file changed behind the run's back: probe the family anew.
            f.holder.clear();
            // With the cache and mark reset, the loop probes the family again from number 0.
            f.free = 0;
            continue;
        }
        // Numbers from `free` on were not seen taken yet: probe them in order.
        for (;;) {
            if (f.free > kLastNumber) {
                choice.kind = Exhausted;
                return choice;
            }
            choice.path = f.Path(f.free);
            if (!IsTaken(choice.path)) {
                choice.kind = Free;
                choice.number = f.free;
                return choice;
            }
            const std::string stored = Read(choice.path);
            // The mark advances past every taken name, even one whose file gives no Message-ID.
            const std::uint64_t number = f.free++;
            if (stored.empty()) continue;
            // try_emplace keeps the first, lowest number when two files hold the same Message-ID.
            f.holder.try_emplace(stored, number);
            if (stored == id) {
                choice.kind = Same;
                choice.number = number;
                return choice;
            }
        }
    }
}

void SavedNames::Written(const zstring& name, const zstring& extension, std::uint64_t number) {
    // No name was found taken yet: no family to keep.
    if (families_.empty()) return;
    const auto it = families_.find(Key(name, extension));
    if (it == families_.end()) return;
    Family& f = it->second;
    if (number != f.free) {
        // A name below the probed ones came free behind the run's back.
        families_.erase(it);
        return;
    }
    // The written file's ID is recorded so that a later copy of the same article in this run finds
    // it as Same.
    const std::string stored = Read(f.Path(number));
    if (!stored.empty()) f.holder.try_emplace(stored, number);
    ++f.free;
}
