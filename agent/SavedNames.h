// SavedNames: the names a run has found taken in its result directory, so that
// an article whose name is taken finds its numbered name (".001", ".002", ...)
// or the file that already holds it without probing every earlier number again.
// Each family (one first name and extension) is probed once, from its first
// name up to its first free number, and kept right as the run writes into it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "_H/zstring.h"

class SavedNames {
public:
    enum Kind { Free, Same, Exhausted };
    struct Choice {
        Kind kind = Exhausted;
        zstring path;  // Free: the name to write; Same: the file holding the article
        std::uint64_t number = 0;
    };

    // For an article whose first name is taken: the lowest number that is
    // free or holds a file with the article's Message-ID, whichever comes first.
    Choice Choose(const zstring& name, const zstring& extension, const zstring& messageId);
    // After a choice was written (number 0: the first name, found free).
    void Written(const zstring& name, const zstring& extension, std::uint64_t number);
    // Forgets everything (a new run).
    void Clear() { families_.clear(); }
    // Saved-article files read so far to learn their Message-IDs.
    std::uint64_t Reads() const { return reads_; }

    // The Message-ID of the saved-article file at the path, when it loads and
    // the Message-ID is not blank; else empty.
    static std::string StoredMessageId(const zstring& path);
    // A name is taken when anything (a file, a directory, a dangling link) holds
    // it, except the placeholder a killed save left (which goes).
    static bool IsTaken(const zstring& path);

private:
    struct Family {
        std::string base;  // the name up to its extension's dot
        std::string extension;
        std::string first;       // number 0: the name itself
        std::uint64_t free = 0;  // every number below it is taken
        // Message-ID -> lowest number below `free` whose file holds it.
        std::unordered_map<std::string, std::uint64_t> holder;
        zstring Path(std::uint64_t number) const;
    };

    static std::string Key(const zstring& name, const zstring& extension);
    Family& Find(const zstring& name, const zstring& extension);
    std::string Read(const zstring& path);

    std::unordered_map<std::string, Family> families_;
    std::uint64_t reads_ = 0;
};
