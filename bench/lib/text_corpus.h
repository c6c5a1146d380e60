// Corpora and key lists for the keyword scanner's comparison with ripgrep,
// made here from built-in word lists and a seeded generator, so the same
// arguments give the same bytes on every machine:
//   Prose: English-like prose, as in a book: words drawn by their rank in
//     ordinary English (a Zipf law), sentences of varied length with commas,
//     dialogue in double quotes, paragraphs wrapped at 72 columns with a blank
//     line between them, now and then a chapter heading.
//   Articles: news articles one after the other: header lines, a greeting or
//     an attribution, quoted paragraphs ("> "), prose with technical words,
//     version numbers and addresses, a log or code snippet, a signature.
// The text is ASCII with LF line ends, apart from a few UTF-8 words; no NUL,
// no byte 0xFF, no TAB; only the articles' snippets and signatures hold runs
// of blanks.
// Keys: one a line; "mixed" is half words of the corpus (in varied case) and
// half made-up words, "absent" made-up words only. A made-up word occurs
// nowhere in either corpus, and no key holds a blank.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace corpus {

// Common English words, commonest first (roughly as they rank in fiction).
inline const char* const kEnglish[] = {
    "the",        "and",
    "of",         "to",
    "a",          "I",
    "in",         "was",
    "he",         "that",
    "it",         "his",
    "her",        "you",
    "had",        "with",
    "as",         "for",
    "she",        "not",
    "at",         "but",
    "is",         "on",
    "be",         "him",
    "my",         "said",
    "have",       "me",
    "all",        "they",
    "so",         "which",
    "by",         "from",
    "this",       "were",
    "there",      "been",
    "one",        "would",
    "no",         "what",
    "if",         "or",
    "an",         "them",
    "their",      "could",
    "when",       "we",
    "do",         "are",
    "out",        "up",
    "then",       "into",
    "will",       "more",
    "very",       "now",
    "little",     "man",
    "some",       "who",
    "any",        "like",
    "your",       "its",
    "upon",       "only",
    "did",        "know",
    "time",       "about",
    "over",       "than",
    "much",       "should",
    "can",        "before",
    "such",       "well",
    "must",       "how",
    "down",       "our",
    "see",        "think",
    "again",      "after",
    "never",      "here",
    "made",       "come",
    "came",       "good",
    "other",      "went",
    "old",        "these",
    "away",       "go",
    "way",        "nothing",
    "thought",    "own",
    "say",        "long",
    "too",        "might",
    "may",        "two",
    "don't",      "us",
    "through",    "where",
    "great",      "even",
    "first",      "back",
    "still",      "shall",
    "day",        "eyes",
    "hand",       "without",
    "being",      "life",
    "those",      "looked",
    "every",      "make",
    "house",      "while",
    "take",       "once",
    "last",       "under",
    "just",       "yet",
    "face",       "himself",
    "door",       "always",
    "room",       "found",
    "thing",      "night",
    "head",       "something",
    "saw",        "mind",
    "told",       "young",
    "let",        "seemed",
    "same",       "because",
    "why",        "tell",
    "took",       "father",
    "place",      "moment",
    "knew",       "few",
    "nor",        "though",
    "mother",     "left",
    "things",     "heard",
    "another",    "got",
    "get",        "dear",
    "heart",      "woman",
    "give",       "poor",
    "each",       "felt",
    "men",        "quite",
    "off",        "voice",
    "whom",       "almost",
    "asked",      "herself",
    "lady",       "also",
    "many",       "world",
    "answered",   "perhaps",
    "words",      "put",
    "whole",      "part",
    "between",    "gave",
    "home",       "it's",
    "side",       "look",
    "better",     "years",
    "soon",       "cried",
    "end",        "round",
    "far",        "oh",
    "against",    "whose",
    "friend",     "rather",
    "having",     "until",
    "course",     "turned",
    "indeed",     "light",
    "going",      "seen",
    "people",     "half",
    "mean",       "wife",
    "love",       "since",
    "country",    "morning",
    "find",       "miss",
    "word",       "sir",
    "myself",     "money",
    "both",       "along",
    "began",      "done",
    "brought",    "sure",
    "present",    "three",
    "least",      "enough",
    "water",      "known",
    "hands",      "feel",
    "call",       "believe",
    "days",       "among",
    "kind",       "child",
    "ever",       "name",
    "boy",        "stood",
    "am",         "hope",
    "speak",      "else",
    "set",        "hear",
    "family",     "sat",
    "high",       "however",
    "certain",    "coming",
    "air",        "I'm",
    "open",       "mr",
    "best",       "death",
    "new",        "sent",
    "keep",       "can't",
    "work",       "small",
    "near",       "large",
    "hour",       "matter",
    "lord",       "passed",
    "called",     "times",
    "doubt",      "king",
    "white",      "alone",
    "fire",       "whether",
    "full",       "dark",
    "later",      "girl",
    "true",       "rest",
    "hundred",    "reason",
    "minutes",    "themselves",
    "strange",    "letter",
    "behind",     "feet",
    "towards",    "bed",
    "earth",      "close",
    "held",       "short",
    "body",       "followed",
    "lay",        "idea",
    "fell",       "kept",
    "ground",     "table",
    "returned",   "sense",
    "beside",     "year",
    "wish",       "black",
    "evening",    "together",
    "sea",        "window",
    "master",     "arms",
    "power",      "red",
    "leave",      "became",
    "stand",      "taken",
    "read",       "town",
    "wanted",     "making",
    "truth",      "live",
    "subject",    "within",
    "added",      "really",
    "road",       "second",
    "party",      "street",
    "brother",    "spirit",
    "person",     "return",
    "green",      "cold",
    "show",       "gone",
    "won't",      "used",
    "thou",       "wind",
    "son",        "dead",
    "question",   "help",
    "state",      "leaving",
    "city",       "horse",
    "given",      "hard",
    "talk",       "replied",
    "turn",       "nature",
    "book",       "often",
    "anything",   "account",
    "answer",     "itself",
    "suddenly",   "already",
    "business",   "blood",
    "smile",      "fear",
    "ten",        "beautiful",
    "run",        "walked",
    "sound",      "glad",
    "church",     "captain",
    "ready",      "clear",
    "sight",      "common",
    "sister",     "story",
    "fine",       "husband",
    "doctor",     "character",
    "order",      "taking",
    "point",      "thus",
    "public",     "bright",
    "means",      "wait",
    "letters",    "quiet",
    "daughter",   "deep",
    "above",      "form",
    "line",       "laid",
    "silence",    "sun",
    "tears",      "hair",
    "hold",       "wild",
    "sorry",      "garden",
    "early",      "duty",
    "ran",        "thousand",
    "beyond",     "interest",
    "trouble",    "opened",
    "general",    "pretty",
    "silent",     "hill",
    "forward",    "five",
    "possible",   "chair",
    "mrs",        "afraid",
    "position",   "longer",
    "corner",     "lost",
    "real",       "office",
    "seven",      "free",
    "carried",    "lips",
    "happy",      "didn't",
    "care",       "met",
    "pleasure",   "walk",
    "trees",      "across",
    "fellow",     "honour",
    "visit",      "happened",
    "village",    "feeling",
    "paper",      "toward",
    "forth",      "meet",
    "pass",       "below",
    "ship",       "eye",
    "gentleman",  "quickly",
    "natural",    "sudden",
    "age",        "bring",
    "view",       "spoke",
    "river",      "struck",
    "hall",       "living",
    "fortune",    "mountain",
    "strong",     "faith",
    "speaking",   "army",
    "simple",     "summer",
    "learn",      "bad",
    "thinking",   "figure",
    "step",       "fair",
    "arm",        "straight",
    "cannot",     "understand",
    "evil",       "received",
    "nearly",     "dinner",
    "gold",       "private",
    "stone",      "placed",
    "months",     "anxious",
    "mouth",      "peace",
    "twenty",     "sort",
    "beauty",     "wall",
    "england",    "school",
    "lives",      "fresh",
    "cause",      "blue",
    "manner",     "distance",
    "grew",       "conversation",
    "reached",    "appeared",
    "change",     "heavy",
    "wonder",     "servant",
    "written",    "waiting",
    "ask",        "secret",
    "glass",      "stopped",
    "company",    "instant",
    "shook",      "appearance",
    "determined", "broken",
    "danger",     "floor",
    "object",     "arrived",
    "history",    "future",
    "prince",     "neither",
    "queen",      "beneath",
    "watch",      "warm",
    "evidently",  "drew",
    "soft",       "horses",
    "forget",     "fast",
    "opinion",    "effect",
    "laughed",    "wrong",
    "raised",     "escape",
    "presence",   "entered",
    "attention",  "direction",
    "paid",       "miles",
    "pale",       "boat",
    "gentle",     "spring",
    "wonderful",  "afternoon",
    "noble",      "ought",
    "thoughts",   "carriage",
    "feelings",   "heaven",
    "french",     "serious",
    "hot",        "lying",
    "tried",      "clothes",
    "minute",     "dress",
    "winter",     "dream",
    "remember",   "surprise",
    "lived",      "dog",
    "gate",       "continued",
    "sleep",      "bread",
    "ancient",    "ladies",
    "killed",     "purpose",
    "respect",    "circumstances",
    "marriage",   "beginning",
    "doing",      "standing",
    "sweet",      "fact",
    "nobody",     "music",
    "shoulder",   "terrible",
    "usual",      "force",
    "knowledge",  "murmured",
    "stay",       "thank",
    "officer",    "ways",
    "mistress",   "kitchen",
    "gray",       "curious",
    "distant",    "perfect",
    "quarter",    "afterwards",
    "forest",     "broke",
    "writing",    "hat",
    "listened",   "observed",
    "drawing",    "suppose",
    "please",     "journey",
    "coat",       "castle",
    "hearts",     "empty",
    "thee",       "faces",
    "brown",      "shut",
    "fallen",     "colonel",
    "merely",     "spite",
    "temper",     "picture",
    "strength",   "yellow",
    "busy",       "ourselves",
    "lamp",       "grave",
    "rich",       "moved",
    "fight",      "judge",
    "crowd",      "thirty",
    "flowers",    "island",
    "guess",      "explained",
    "sharp",      "impossible",
    "chief",      "rose",
    "caught",     "bit",
    "breakfast",  "knees",
    "watched",    "whispered",
    "dust",       "sky",
    "stairs",     "tomorrow",
    "birds",      "honest",
    "shadow",     "quietly",
    "weeks",      "nervous",
    "anger",      "gift",
    "ice",        "promise",
    "engaged",    "terror",
    "shoulders",  "cottage",
    "tea",        "bridge",
    "valley",     "meadow",
    "harbour",    "lantern",
    "thunder",    "whisper",
    "velvet",     "quarrel",
    "jealous",    "vague",
    "mischief",   "kingdom",
    "pilgrim",    "orchard",
    "zealous",    "quaint",
    "oxen",       "jewel",
    "yonder",     "vexed",
    "squire",     "wizard",
    "fox",        "puzzled",
    "frozen",     "azure",
    "quiver",     "jovial",
};

// Names of people and places, sprinkled through the prose.
inline const char* const kNames[] = {
    "Elizabeth", "Marian",         "Holloway",   "Fenwick", "Margaret",  "Thomas",
    "Catherine", "Edward",         "London",     "Paris",   "Mr. Ashby", "Mrs. Tilney",
    "Dr. Grant", "Captain Morrow", "Lady Agnes", "Henry",   "Bessie",    "Robert",
    "Kent",      "Sussex",         "Harriet",    "Oliver",  "Jane",
};

// Words of news articles on computing that common English lacks.
inline const char* const kTechnical[] = {
    "kernel",   "driver",     "module",     "compile",      "compiler",    "linker",
    "library",  "header",     "patch",      "release",      "version",     "branch",
    "commit",   "server",     "client",     "socket",       "network",     "packet",
    "router",   "firewall",   "address",    "protocol",     "connection",  "timeout",
    "latency",  "bandwidth",  "buffer",     "cache",        "memory",      "pointer",
    "thread",   "process",    "signal",     "handler",      "daemon",      "service",
    "config",   "option",     "setting",    "parameter",    "variable",    "default",
    "install",  "package",    "upgrade",    "distribution", "linux",       "unix",
    "terminal", "console",    "shell",      "script",       "perl",        "python",
    "fortran",  "cobol",      "pascal",     "makefile",     "segfault",    "stack",
    "debugger", "profiler",   "benchmark",  "regression",   "newsgroup",   "newsreader",
    "article",  "posting",    "followup",   "crosspost",    "killfile",    "moderator",
    "spam",     "usenet",     "feed",       "spool",        "filesystem",  "partition",
    "mount",    "disk",       "controller", "firmware",     "motherboard", "processor",
    "graphics", "monitor",    "keyboard",   "mouse",        "printer",     "scanner",
    "modem",    "ethernet",   "battery",    "laptop",       "workstation", "mainframe",
    "cluster",  "backup",     "archive",    "encryption",   "certificate", "password",
    "account",  "permission", "security",   "editor",       "widget",      "toolkit",
    "font",     "unicode",    "encoding",   "charset",      "locale",      "ascii",
    "binary",   "decode",     "compress",   "tarball",      "repository",  "mirror",
    "software", "hardware",   "upload",
};

// The Path, From, Message-ID, link and signature lines of Articles draw from these.
inline const char* const kDomains[] = {
    "example.com",        "example.net", "example.org",      "mail.example.edu",
    "news.example.co.uk", "example.de",  "users.example.fr", "lists.example.nl",
};

// Articles takes these in turn by article number, n % 8, not at random.
inline const char* const kGroups[] = {
    "comp.os.linux.misc",    "comp.lang.c++",          "comp.sys.ibm.pc.hardware",
    "news.software.readers", "sci.electronics.design", "rec.arts.books",
    "comp.unix.shell",       "alt.folklore.computers",
};

// One per article, on its User-Agent line.
inline const char* const kAgents[] = {
    "slrn/1.0.3 (Linux)",
    "tin/2.6.2 (UNIX) (Linux/6.1.0 (x86_64))",
    "Gnus/5.13 (Gnus v5.13)",
    "knews 1.0b.1",
    "Pan/0.154",
    "Thunderbird 115.3",
};

// Pasted into article bodies as they stand, not wrapped, so their own line breaks and indents
// survive; the last entry is two adjacent literals that join into one.
inline const char* const kSnippets[] = {
    "$ make -j4\ngcc -O2 -Wall -c main.c -o main.o\nmain.c:41: warning: unused variable 'tmp'",
    "    for (int i = 0; i < n; ++i) {\n        buf[i] = read_byte(fd);\n    }",
    "# cat /proc/version\nLinux version 6.1.0-amd64 (debian-kernel@lists.debian.org)",
    "Dec 14 10:22:17 host kernel: [ 12.0042] eth0: link up, 1000Mbps, full-duplex",
    "if [ -f /etc/default/news ]; then\n    . /etc/default/news\nfi",
    "  PID USER      PR  NI    VIRT    RES  %CPU  COMMAND\n  812 news      20   0  123456  45678   "
    "3.0  innd",
};

// Some entries are split into two adjacent literals because a hex escape goes on through every
// following hex digit, so a letter such as a, d or e written right after it would be read into the
// escape.
inline const char* const kUtf8Words[] = {
    "caf\xc3\xa9",
    "na\xc3\xafve",
    "r\xc3\xa9sum\xc3\xa9",
    "Z\xc3\xbcrich",
    "fa\xc3\xa7"
    "ade",
    "M\xc3\xbcnchen",
    "Malm\xc3\xb6",
    "Krak\xc3\xb3w",
    "fianc\xc3\xa9"
    "e",
    "Stra\xc3\x9f"
    "e",
};

// Syllables of the made-up words; none of them is a word of the lists.
inline const char* const kSyllables[] = {
    "bra", "zu",  "vek", "qo",  "lim", "tar", "xen", "po",  "driv", "mu",
    "sko", "fle", "gan", "yor", "twi", "pel", "kaz", "nob", "ulf",  "ryn",
};

// The element count of a built-in array at compile time, e.g. 8 for kDomains.
template <class T, std::size_t N>
constexpr std::size_t Count(const T (&)[N]) {
    return N;
}

// splitmix64: the same numbers everywhere.
class Random {
public:
    // The same seed always yields the same sequence of Next values.
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Each call advances the state by a fixed step and returns a mixed copy of it, so the state
    // alone decides the output.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, n).
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
    // In [lo, hi].
    int Between(int lo, int hi) { return lo + static_cast<int>(Below(hi - lo + 1)); }
    // True with the chance per mille.
    bool PerMille(unsigned p) { return Below(1000) < p; }

private:
    // The only state: copying a Random copies its future sequence.
    std::uint64_t state_;
};

// Draws indexes 0..n-1 with weight 1 / (rank + offset): Zipf's law.
class Zipf {
public:
    // Weights 1 / (r + offset) are summed, then turned into running shares of the sum: n = 3 and
    // offset 1 give weights 1, 0.5 and 0.33, shares 0.545, 0.818 and 1.0. With offset 2.7, as
    // Writer uses, rank 0 is about 1.37 times as likely as rank 1 rather than twice.
    Zipf(std::size_t n, double offset) {
        double sum = 0;
        for (std::size_t r = 0; r < n; ++r) sum += 1.0 / (static_cast<double>(r) + offset);
        double acc = 0;
        for (std::size_t r = 0; r < n; ++r) {
            acc += 1.0 / (static_cast<double>(r) + offset) / sum;
            // Each running share becomes a 64-bit threshold on the same scale as Random::Next.
            cumulative_.push_back(static_cast<std::uint64_t>(acc * 18446744073709549568.0));
        }
        // Rounding can leave the last threshold short of the top, so it is set to the largest
        // value and every draw lands on an index; n must not be 0.
        cumulative_.back() = UINT64_MAX;
    }
    // lower_bound finds the first threshold at or above the draw, so index r comes up in
    // proportion to its weight; with the shares above, a draw at 0.6 of the range gives 1.
    std::size_t Draw(Random& rng) const {
        const std::uint64_t x = rng.Next();
        return static_cast<std::size_t>(
            std::lower_bound(cumulative_.begin(), cumulative_.end(), x) - cumulative_.begin());
    }

private:
    std::vector<std::uint64_t> cumulative_;
};

// Words and line shapes for one corpus.
class Writer {
public:
    // technical: per mille of words taken from the technical list.
    Writer(std::uint64_t seed, unsigned technical)
        : rng_(seed), english_(Count(kEnglish), 2.7), technical_(technical) {}

    // The writer's own generator, handed out so that Prose and Articles interleave their draws
    // with the word draws in one fixed order.
    Random& Rng() { return rng_; }

    // One draw r in 0..999 picks a band. With technical 160, as in Articles: 0-159 a technical
    // word, 160-167 a name, 168-171 a UTF-8 word when utf8 is set, up to 173 a version, 174-175 a
    // plain number, the rest English by rank; without utf8 the version band starts at 168.
    std::string Word(bool utf8) {
        const unsigned r = rng_.Below(1000);
        if (r < technical_) return kTechnical[rng_.Below(Count(kTechnical))];
        if (r < technical_ + 8) return kNames[rng_.Below(Count(kNames))];
        if (utf8 && r < technical_ + 12) return kUtf8Words[rng_.Below(Count(kUtf8Words))];
        // Versions come only when technical is non-zero, e.g. 4.17.62: a first part of 1 to 9, a
        // second below 20, a third below 100.
        if (technical_ && r < technical_ + 14)
            return std::to_string(rng_.Between(1, 9)) + "." + std::to_string(rng_.Below(20)) + "." +
                   std::to_string(rng_.Below(100));
        // With technical 0, as in Prose, numbers take 12-15 when utf8 is set and 8-15 when it is
        // not.
        if (r < technical_ + 16) return std::to_string(rng_.Between(2, 1999));
        return kEnglish[english_.Draw(rng_)];
    }

    // One sentence: capitalised, commas now and then, its end mark.
    std::string Sentence(bool utf8) {
        // The sum of three draws: 3 to 34 words, mid-length more often than either end.
        const int words = rng_.Between(3, 12) + rng_.Between(0, 14) + rng_.Between(0, 8);
        std::string s;
        for (int w = 0; w < words; ++w) {
            std::string word = Word(utf8);
            // Only a lower-case ASCII first letter is raised, by the ASCII case distance of 32;
            // names, numbers and UTF-8 words keep their first letter.
            if (w == 0 && word[0] >= 'a' && word[0] <= 'z')
                word[0] = static_cast<char>(word[0] - 32);
            if (!s.empty()) s += ' ';
            s += word;
            // Marks go only between words: a comma with 7%, else a semicolon with 0.6%, else a
            // dash with 0.4%; a later draw is made only when the earlier ones fail.
            if (w + 1 < words) {
                if (rng_.PerMille(70))
                    s += ',';
                else if (rng_.PerMille(6))
                    s += ';';
                else if (rng_.PerMille(4))
                    s += " --";
            }
        }
        const unsigned end = rng_.Below(100);
        // Below 84 a full stop, 84-92 a question mark, 93-97 an exclamation mark, 98-99 an
        // ellipsis.
        s += end < 84 ? "." : end < 93 ? "?" : end < 98 ? "!" : "...";
        return s;
    }

    // Words of `text` on lines of at most `width` columns, each after `prefix`.
    static void Wrap(std::string& out, const std::string& text, std::size_t width,
                     const std::string& prefix) {
        // Words are split at single blanks and packed greedily; width counts the prefix, so with
        // "> " and 72 at most 70 characters of text follow it.
        std::size_t at = 0;
        std::string line = prefix;
        while (at < text.size()) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            const std::size_t len = end - at;
            // A line is broken only once it holds a word, so a word longer than the width still
            // goes out alone, on a line over the width.
            if (line.size() > prefix.size() && line.size() + 1 + len > width) {
                out += line;
                out += '\n';
                line = prefix;
            }
            if (line.size() > prefix.size()) line += ' ';
            line.append(text, at, len);
            at = end + 1;
        }
        // The last partial line is flushed; empty text writes nothing, not even a blank line.
        if (line.size() > prefix.size()) {
            out += line;
            out += '\n';
        }
    }

private:
    Random rng_;
    Zipf english_;
    unsigned technical_;
};

// Only the tens and ones digits of n are written, e.g. 47 gives XL followed by VII.
inline std::string Roman(int n) {
    static const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const kOnes[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    return std::string(kTens[(n / 10) % 10]) + kOnes[n % 10];
}

// `bytes` of prose.
inline std::string Prose(std::size_t bytes, std::uint64_t seed = 1) {
    // Prose uses no technical words or versions; 7919 is odd, so distinct seeds give distinct
    // starting states.
    Writer w(seed * 7919 + 1, 0);
    Random& rng = w.Rng();
    std::string out;
    // Room for the last paragraph to run past bytes before the final resize.
    out.reserve(bytes + 4096);
    int chapter = 0;
    while (out.size() < bytes) {
        // The text always opens with a chapter heading; after that about 1.2% of paragraphs get
        // one before them.
        if (out.empty() || rng.PerMille(12)) {
            out += "CHAPTER " + Roman(++chapter % 100 + 1) + "\n\n";
        }
        std::string para;
        // About a quarter of paragraphs are dialogue; the rest hold 1 to 8 sentences, each with a
        // 3% chance of allowing UTF-8 words.
        if (rng.PerMille(250)) {
            // Dialogue: a said-clause between two quoted sentences.
            std::string first = w.Sentence(false);
            // The first sentence's last character, its end mark, becomes a comma so that the
            // said-clause can follow it.
            first.back() = ',';
            para = "\"" + first + "\" said " + kNames[rng.Below(Count(kNames))] + ". \"" +
                   w.Sentence(false) + "\"";
        } else {
            const int sentences = rng.Between(1, 4) + rng.Between(0, 4);
            for (int s = 0; s < sentences; ++s) {
                if (!para.empty()) para += ' ';
                para += w.Sentence(rng.PerMille(30));
            }
        }
        // Each paragraph is wrapped at 72 columns and followed by an empty line.
        Writer::Wrap(out, para, 72, "");
        out += '\n';
    }
    // Cut to exactly bytes, which may fall inside a word or line of the last paragraph.
    out.resize(bytes);
    return out;
}

// `bytes` of news articles.
inline std::string Articles(std::size_t bytes, std::uint64_t seed = 1) {
    // About 16% of words come from the technical list.
    Writer w(seed * 104729 + 7, 160);
    Random& rng = w.Rng();
    std::string out;
    out.reserve(bytes + 8192);
    // n counts articles from 1 and picks the group and the Date fields.
    for (unsigned n = 1; out.size() < bytes; ++n) {
        // About 6.6% of articles may hold UTF-8 words, and their charset header says so.
        const bool utf8 = rng.PerMille(66);
        const std::string who = kNames[rng.Below(Count(kNames))];
        std::string user;
        // The user part keeps only the lower-case ASCII letters of the name: London gives ondon.
        for (char c : who)
            if (c >= 'a' && c <= 'z') user += c;
        const std::string domain = kDomains[rng.Below(Count(kDomains))];
        std::string subject;
        // Subjects hold 2 to 6 words, never UTF-8; about 60% of articles are replies and get Re:.
        for (int k = rng.Between(2, 6); k > 0; --k)
            subject += (subject.empty() ? "" : " ") + w.Word(false);
        const bool reply = rng.PerMille(600);
        if (reply) subject = "Re: " + subject;
        out += "Path: news." + domain + "!not-for-mail\n";
        out += "From: " + who + " <" + user + "@" + domain + ">\n";
        out += std::string("Newsgroups: ") + kGroups[n % Count(kGroups)] + "\n";
        out += "Subject: " + subject + "\n";
        // Day 1 + n % 28, hour 10 + n % 12, minute 10 + n % 50: article 30 gives day 3 at
        // 16:40:07.
        out += "Date: Mon, " + std::to_string(1 + n % 28) + " Dec 2026 " +
               std::to_string(10 + n % 12) + ":" + std::to_string(10 + n % 50) + ":07 GMT\n";
        // A random number below a billion, then the article number, so no two IDs in one corpus
        // are the same.
        out += "Message-ID: <" + std::to_string(rng.Next() % 1000000000ull) + "." +
               std::to_string(n) + "@" + domain + ">\n";
        out += std::string("User-Agent: ") + kAgents[rng.Below(Count(kAgents))] + "\n";
        // The second line break ends the header block.
        out += std::string("Content-Type: text/plain; charset=") + (utf8 ? "UTF-8" : "us-ascii") +
               "\n\n";
        if (reply) {
            // Replies open with an attribution to a name drawn anew, then 1 or 2 quoted paragraphs
            // of 1 to 4 sentences, each line after "> ".
            out += std::string(kNames[rng.Below(Count(kNames))]) + " wrote:\n";
            for (int q = rng.Between(1, 2); q > 0; --q) {
                std::string para;
                for (int s = rng.Between(1, 4); s > 0; --s)
                    para += (para.empty() ? "" : " ") + w.Sentence(utf8);
                Writer::Wrap(out, para, 72, "> ");
            }
            out += '\n';
        } else {
            out += "Hello all,\n\n";
        }
        // The body grows by whole blocks until it passes 1500 to 3500 bytes beyond this point, so
        // it overshoots by at most one block.
        const std::size_t target = out.size() + static_cast<std::size_t>(rng.Between(1500, 3500));
        while (out.size() < target) {
            // About 12% of blocks are a snippet, then 4% of the rest a link line, otherwise a
            // paragraph of 2 to 6 sentences; each block ends with an empty line.
            if (rng.PerMille(120)) {
                out += kSnippets[rng.Below(Count(kSnippets))];
                out += '\n';
            } else if (rng.PerMille(40)) {
                out += std::string("See http://www.") + kDomains[rng.Below(Count(kDomains))] + "/" +
                       kTechnical[rng.Below(Count(kTechnical))] + "/" +
                       std::to_string(rng.Below(1000)) + ".html for the details.\n";
            } else {
                std::string para;
                for (int s = rng.Between(2, 6); s > 0; --s)
                    para += (para.empty() ? "" : " ") + w.Sentence(utf8);
                Writer::Wrap(out, para, 72, "");
            }
            out += '\n';
        }
        // The signature opens with the dash-dash-blank separator line; the empty line at the end
        // parts this article from the next.
        out += "-- \n" + who + "  <" + user + "@" + domain + ">\n\n";
    }
    // Cut to exactly bytes, which may fall inside the last article.
    out.resize(bytes);
    return out;
}

// Every fixed text either corpus draws from, lower case.
inline std::string KnownText() {
    // Every fixed text, plus the generator's own header and boilerplate words, blank-separated and
    // lower-cased; Keys rejects a made-up word found anywhere in it, even inside a longer word.
    std::string all;
    auto add = [&all](const char* const* list, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) all += std::string(list[i]) + " ";
    };
    add(kEnglish, Count(kEnglish));
    add(kNames, Count(kNames));
    add(kTechnical, Count(kTechnical));
    add(kDomains, Count(kDomains));
    add(kGroups, Count(kGroups));
    add(kAgents, Count(kAgents));
    add(kSnippets, Count(kSnippets));
    add(kUtf8Words, Count(kUtf8Words));
    all +=
        "chapter said path from newsgroups subject date message-id user-agent content-type "
        "text/plain charset utf-8 us-ascii wrote hello all see http www html for the details "
        "not-for-mail dec mon gmt";
    // Only ASCII capitals are lowered; the bytes of the UTF-8 words stay as they are.
    for (char& c : all)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return all;
}

// `count` keys for the corpus of that kind ("prose" or "articles"): mixed
// (half present) or absent only.
inline std::vector<std::string> Keys(const std::string& kind, unsigned count, bool absentOnly,
                                     std::uint64_t seed = 1) {
    // The seed mixes count, kind and absentOnly, so each combination draws its own keys: seed 1
    // with 100 mixed prose keys gives 31337 + 200 = 31537.
    Random rng(seed * 31337 + count * 2 + (absentOnly ? 1 : 0) + (kind == "prose" ? 0 : 1000));
    std::vector<std::string> pool;
    std::set<std::string> seen;
    // Only lower-case ASCII words of four letters or more enter the pool, each once; this drops
    // the, I, don't and mr.
    auto offer = [&](const char* w) {
        std::string s = w;
        if (s.size() < 4 || s.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos)
            return;
        if (seen.insert(s).second) pool.push_back(s);
    };
    for (const char* w : kEnglish) offer(w);
    // Article keys may also be technical words.
    if (kind != "prose")
        for (const char* w : kTechnical) offer(w);
    std::vector<std::string> keys;
    // Half the keys, rounded up, come from the pool, capped at its size: 5 keys give 3 present and
    // 2 made-up.
    const unsigned present = absentOnly ? 0 : std::min<unsigned>((count + 1) / 2, pool.size());
    for (unsigned i = 0; i < present; ++i) {
        // A partial Fisher-Yates shuffle: j is drawn from i to the end, so no pool word is taken
        // twice.
        const unsigned j = i + rng.Below(static_cast<unsigned>(pool.size()) - i);
        std::swap(pool[i], pool[j]);
        std::string k = pool[i];
        // Some in capitals or with a capital, as a user types them.
        const unsigned c = rng.Below(4);
        if (c == 1) k[0] = static_cast<char>(k[0] - 32);
        if (c == 2)
            for (char& ch : k) ch = static_cast<char>(ch - 32);
        keys.push_back(k);
    }
    const std::string known = KnownText();
    std::set<std::string> made;
    // Made-up words have 3 or 4 syllables; one under 7 characters, one found in the known text or
    // one made before is discarded and drawn again.
    while (keys.size() < count) {
        std::string w;
        for (int s = rng.Between(3, 4); s > 0; --s) w += kSyllables[rng.Below(Count(kSyllables))];
        if (w.size() < 7 || known.find(w) != std::string::npos || !made.insert(w).second) continue;
        keys.push_back(w);
    }
    // A full Fisher-Yates shuffle mixes present and made-up keys, which the loops above produced
    // in two blocks.
    for (std::size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[rng.Below(i)]);
    return keys;
}

}  // namespace corpus
