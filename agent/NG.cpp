/*
 * Keeps the per-group resume state in LRU_NG.BIN in the program's home directory. The file holds a
 * decimal entry count and one separator, then one NG record per entry: the NewsGroup record plus
 * lastUsed. LoadGroupState copies a stored entry onto each group of the same name. SaveGroupState
 * rereads the file, updates or appends one entry per group stamped with now, drops entries unused
 * for 60 days and rewrites the file through a SaveFile commit. Both hold one mutex for the whole
 * read-modify-write, and a file that cannot be parsed is renamed to LRU_NG.BIN.damaged.
 */
#include "agent/NG.h"

#include "_H/ByteOrder.h"

#include <climits>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "_H/ProgramId.h"
#include "_H/array"
#include "agent/NewsSearch.h"
#include "platform/FileSystem.h"
#include "platform/WindowServices.h"

NG& NG::SetUsed(const NewsGroup& group, uint32_t now) {
    lastUsed = now;
    NewsGroup::operator=(group);
    return *this;
}

std::ostream& NG::write(std::ostream& os) {
    NewsGroup::write(os);
    char bytes[4];
    PutLE32(bytes, lastUsed);
    return os.write(bytes, 4);
}

std::istream& NG::read(std::istream& is) {
    // Reset first, so a read that fails leaves 0 rather than an earlier value. The failed stream
    // is left for the caller to see.
    lastUsed = 0;
    NewsGroup::read(is);
    if (!is) return is;
    char bytes[4];
    if (!is.read(bytes, 4)) return is;
    lastUsed = GetLE32(bytes);
    return is;
}

namespace {

// 60 days × 86400 s = 5184000 s.
const uint32_t kKeepSeconds = 5184000;  // 60 days

// One read-modify-write of the file at a time, also across an abandoned run.
std::mutex stateFileLock;

enum class ReadResult { Absent, Read, Damaged };

// Numbers that a run can have left: none negative, the lowest not above the
// highest (0 is "none").
bool IsSound(const NG& entry) {
    return entry.highestSeen >= 0 && entry.lowestSeen >= 0 && entry.examinedTotal >= 0 &&
           entry.lowestSeen <= entry.highestSeen;
}

// The entry count: decimal digits only, as the file is written.
bool ReadCount(std::istream& is, unsigned long& count) {
    is >> std::ws;
    count = 0;
    int digits = 0;
    // Stops at the first non-digit. An 11th digit fails, and so does a value such as 4294967296,
    // which exceeds UINT32_MAX.
    for (int c = is.peek(); c >= '0' && c <= '9'; c = is.peek()) {
        count = count * 10 + static_cast<unsigned long>(c - '0');
        if (++digits > 10 || count > UINT32_MAX) return false;
        is.get();
    }
    return digits > 0;
}

// Entries whose numbers cannot be right are dropped; with a status object,
// each with one line.
ReadResult ReadEntries(const std::string& path, Array<NG, unsigned int>& entries,
                       RfcObjectStatus* report) {
    entries.Empty();
    const int fd = platform::OpenForReading(path);
    if (fd < 0) return ReadResult::Absent;
    platform::FileStream is(fd);
    unsigned long count = 0;
    if (!ReadCount(is, count)) return ReadResult::Damaged;
    // Consumes the one separator byte after the count, which is a space when written; only its
    // presence is checked.
    if (is.get() == std::char_traits<char>::eof()) return ReadResult::Damaged;
    for (unsigned long k = 0; k < count; ++k) {
        NG entry;
        entry.read(is);
        // A short or unreadable record marks the whole file damaged, even after good entries.
        if (!is) return ReadResult::Damaged;
        if (!IsSound(entry)) {
            if (report)
                report->LogText("! LRU_NG.BIN: the resume state of " +
                                    std::string(entry.name.c_str()) +
                                    " cannot be right and was dropped.",
                                LogKind::Plain);
            continue;
        }
        entries[entries.Count()] = entry;
    }
    return ReadResult::Read;
}

// A damaged file is kept beside it for a look, replacing an older one.
bool SetDamagedAside(const std::string& path, RfcObjectStatus* report) {
    const std::string aside = path + ".damaged";
    // If the rename fails, nothing is logged and false is returned; SaveGroupState then writes
    // nothing.
    if (!platform::RenameFile(path, aside)) return false;
    report->LogText("! LRU_NG.BIN is damaged: kept as LRU_NG.BIN.damaged; its groups start afresh.",
                    LogKind::Plain);
    return true;
}

// The entries by name, for one load or save: a name held twice finds its first entry.
class EntryIndex {
public:
    explicit EntryIndex(const Array<NG, unsigned int>& entries) {
        at_.reserve(entries.Count());
        for (unsigned int i = 0; i < entries.Count(); ++i) at_.emplace(entries[i].name.c_str(), i);
    }
    // The entry of the name, or -1.
    int Find(const zstring& name) const {
        const auto it = at_.find(name.c_str());
        return it == at_.end() ? -1 : static_cast<int>(it->second);
    }
    void Add(const zstring& name, unsigned int at) { at_.emplace(name.c_str(), at); }

private:
    std::unordered_map<std::string, unsigned int> at_;
};

// Drops the entries last used before `oldest` in one pass, keeping the order.
void DropAged(Array<NG, unsigned int>& entries, int64_t oldest) {
    const unsigned int count = entries.Count();
    unsigned int kept = 0;
    for (unsigned int i = 0; i < count; ++i) {
        // Compared as int64_t, so an oldest below zero keeps every entry. That happens when the
        // clock is less than 60 days past 1970.
        if (static_cast<int64_t>(entries[i].lastUsed) < oldest) continue;
        // Compacts the kept entries forward in place.
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    // Removing from the end moves nothing.
    for (unsigned int n = count; n > kept; --n) entries.Remove(n - 1);
}

int WriteEntries(const std::string& path, Array<NG, unsigned int>& entries) {
    platform::SaveFile file(path, {.mode = 0600});
    if (!file.is_open()) return 0;
    std::ostream& os = file.stream();
    // The count and a space, matching ReadCount and the one byte read after it.
    const std::string count = std::to_string(entries.Count()) + " ";
    os.write(count.data(), static_cast<std::streamsize>(count.size()));
    for (unsigned int i = 0; i < entries.Count(); ++i) entries[i].write(os);
    return file.Commit() ? 1 : 0;
}

}  // namespace

zstring NewsSearch::GroupStatePath() {
    zstring path = "LRU_NG.BIN";
    ProgramId().HomeFile(path);
    return path;
}

int NewsSearch::LoadGroupState(Array<NewsGroup, unsigned int>& groups) {
    std::lock_guard<std::mutex> guard(stateFileLock);
    Array<NG, unsigned int> entries;
    const std::string path = GroupStatePath().c_str();
    const ReadResult got = ReadEntries(path, entries, status.get());
    // No file yet: nothing to restore, and the load succeeds.
    if (got == ReadResult::Absent) return 1;
    if (got == ReadResult::Damaged) {
        SetDamagedAside(path, status.get());
        // The groups keep their own values, and the load reports failure.
        return 0;
    }
    const EntryIndex index(entries);
    for (unsigned int g = 0; g < groups.Count(); ++g) {
        const int at = index.Find(groups[g].name);
        if (at >= 0)
            groups[g] = static_cast<const NewsGroup&>(entries[static_cast<unsigned int>(at)]);
    }
    return 1;
}

int NewsSearch::SaveGroupState(Array<NewsGroup, unsigned int>& groups) {
    std::lock_guard<std::mutex> guard(stateFileLock);
    const std::string path = GroupStatePath().c_str();
    Array<NG, unsigned int> entries;
    // Read without a report, so unsound entries vanish silently from the rewritten file. An absent
    // file gives an empty list.
    if (ReadEntries(path, entries, nullptr) == ReadResult::Damaged) {
        if (!SetDamagedAside(path, status.get())) return 0;
        entries.Empty();
    }
    // Truncated to unsigned 32 bits, the width stored in the file.
    const uint32_t now = static_cast<uint32_t>(platform::Services().Now());
    EntryIndex index(entries);
    for (unsigned int g = 0; g < groups.Count(); ++g) {
        int at = index.Find(groups[g].name);
        if (at < 0) {
            // A new name goes at the end, since writing at entries[Count()] appends. The index
            // records it, so the same name later in groups updates this entry.
            at = static_cast<int>(entries.Count());
            index.Add(groups[g].name, entries.Count());
        }
        entries[static_cast<unsigned int>(at)].SetUsed(groups[g], now);
    }
    // For example, now = 6000000 gives oldest = 816000. Entries just saved carry lastUsed = now
    // and are kept.
    DropAged(entries, static_cast<int64_t>(now) - kKeepSeconds);
    // Gives 1 only when the file was opened and its commit succeeded.
    return WriteEntries(path, entries);
}
