// HyperTextSearch01: finds every place in a text where any of a set of keywords
// occurs, ignoring ASCII letter case and counting any run of white space as one
// blank. Matches come in text order; at one place, in the order the keys were added.
// HyperTextKey01: one keyword and the caller's id for it.
#pragma once

#include <memory>

#include "_H/array"
#include "_H/zstring.h"

class HyperTextKey01 {
public:
    HyperTextKey01();
    HyperTextKey01(const HyperTextKey01& other) = default;
    HyperTextKey01& operator=(const HyperTextKey01& other) = default;

    // TAB, LF, VT and CR become a blank, a-z become A-Z, the byte 0xFF gives -1
    // (equal to nothing); every other byte stands for itself.
    virtual int NormalizeChar(unsigned char c) const;
    virtual ~HyperTextKey01();

    // 1 when the key occurs at `place` of a NUL-terminated text.
    int MatchesAt(const char* place) const;

    zstring key;  // as added, not folded
    int id;
};

class HyperTextSearch01 {
public:
    HyperTextSearch01();
    virtual ~HyperTextSearch01();
    HyperTextSearch01(const HyperTextSearch01&) = delete;
    HyperTextSearch01& operator=(const HyperTextSearch01&) = delete;

    // Refuses the id -1 (returns 0); otherwise adds a copy of the key (null is
    // empty) and returns 1. An empty key matches at every byte but NUL.
    int AddKey(const char* key, int id);
    int AddKey(const zstring& key, int id);

    // The text is borrowed: it must stay unchanged while FindNext is called.
    // Both return the id of the first match, or -1 (also for no text or no keys).
    // A new FindFirst starts over, so one scanner serves any number of texts.
    int FindFirst(const char* text);
    // Scans text[0, length); a NUL byte inside is never part of a match.
    int FindFirst(const char* text, unsigned int length);
    // The id of the next match, or -1 when there is none.
    int FindNext();

    // Offset in the text where the last reported key starts.
    unsigned int Position() const { return position_; }
    // Index (in the order added) of the last reported key.
    int KeyIndex() const { return key_index_; }
    unsigned int KeyCount() const { return key_count_; }
    const HyperTextKey01& Key(unsigned int i) const { return keys_[i]; }

private:
    struct Machine;
    struct Cursor;

    int Scan();
    void Compile();

    unsigned int length_ = 0;
    unsigned int position_ = 0;
    const char* text_ = nullptr;
    int key_index_ = 0;
    // Grown geometrically ahead of key_count_, so adding n keys copies O(n) keys.
    Array<HyperTextKey01, unsigned int> keys_;
    unsigned int key_count_ = 0;

    // The keys compiled into one automaton, or probes for their byte pairs
    // (rebuilt when keys were added since).
    std::unique_ptr<Machine> machine_;
    std::unique_ptr<Cursor> cursor_;
    bool stale_ = true;
};
