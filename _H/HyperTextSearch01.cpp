#include "_H/HyperTextSearch01.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

// How the scanner works.
//
// A key matches at a place when its text, with every byte put through
// NormalizeChar and every run of blanks counted as one blank, begins the text
// from that place seen the same way. So both sides are compared as "collapsed"
// sequences, in which a whole blank run is one element, and NUL and 0xFF are
// barriers that no key spans.
//
// All keys are compiled into one Aho-Corasick automaton over the collapsed
// alphabet. A blank read right after a blank leaves the automaton where it is
// (the run is one element), which the transition table encodes directly, so the
// plain loop runs over raw bytes. The automaton finds matches where they end;
// they are reported in order of where they start, then of key index. A found
// match waits in `pending` until no match still unseen can start at or before
// it: the earliest such start is where the automaton's current string begins.

namespace {

// NormalizeChar as tables.
struct FoldTable {
    int norm[256];
    bool blank[256];
    FoldTable()
    {
        const HyperTextKey01 plain;
        for (int b = 0; b < 256; ++b) {
            norm[b] = plain.NormalizeChar(static_cast<unsigned char>(b));
            blank[b] = norm[b] == ' ';
        }
    }
};

const FoldTable& Fold()
{
    static const FoldTable table;
    return table;
}

// Largest dense transition table built (entries); larger key sets use the sparse form.
constexpr std::size_t kDenseLimit = std::size_t{1} << 22;

}  // namespace

// ---- HyperTextKey01 ----------------------------------------------------------

HyperTextKey01::HyperTextKey01() : id(0) {}

HyperTextKey01::~HyperTextKey01() = default;

int HyperTextKey01::NormalizeChar(unsigned char c) const
{
    switch (c) {
    case '\t':
    case '\n':
    case '\v':
    case '\r':
        return ' ';
    case 0xFF:
        return -1;
    default:
        break;
    }
    if (c >= 'a' && c <= 'z')
        return c - ('a' - 'A');
    return c;
}

int HyperTextKey01::MatchesAt(const char* place) const
{
    if (place == nullptr || *place == '\0')
        return 0;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(place);
    const unsigned char* k = reinterpret_cast<const unsigned char*>(key.c_str());
    for (;;) {
        if (*t == 0 || *k == 0)
            return *k == 0;
        const int ct = NormalizeChar(*t);
        if (ct == ' ')
            while (NormalizeChar(t[1]) == ' ')
                ++t;
        if (ct < 0)
            return 0;
        const int ck = NormalizeChar(*k);
        if (ck == ' ')
            while (NormalizeChar(k[1]) == ' ')
                ++k;
        if (ck < 0 || ct != ck)
            return 0;
        ++t;
        ++k;
    }
}

// ---- the automaton -----------------------------------------------------------

struct HyperTextSearch01::Machine {
    enum Mode { Dense16, Dense32, Sparse };

    Mode mode = Sparse;
    unsigned classes = 1;      // class 0: bytes no key holds (NUL and 0xFF among them)
    unsigned blank_class = 0;  // 0 when no key holds a blank
    std::uint8_t cls[256] = {};
    bool blank[256] = {};

    unsigned states = 1;          // state 0 is the root
    std::uint32_t first_out = 1;  // states from here on end at least one key
    std::vector<std::uint32_t> depth;      // collapsed length of the state's string
    std::vector<std::uint32_t> own_begin;  // keys ending at state s: own[own_begin[s], own_begin[s+1])
    std::vector<std::uint32_t> own;
    std::vector<std::uint32_t> dict;  // next state down the fail chain with keys of its own; 0: none
    std::vector<std::uint8_t> starts_blank;  // per key index
    std::vector<std::uint32_t> empty_keys;
    unsigned max_depth = 0;

    // Dense form: entry [s * classes + c] is the next state times classes.
    std::vector<std::uint16_t> next16;
    std::vector<std::uint32_t> next32;

    // Sparse form: children sorted by class, fail links.
    std::vector<std::uint32_t> kid_begin;
    std::vector<std::uint8_t> kid_class;
    std::vector<std::uint32_t> kid_state;
    std::vector<std::uint32_t> fail;
    std::vector<std::uint8_t> ends_blank;

    std::uint32_t Step(std::uint32_t s, unsigned c) const
    {
        switch (mode) {
        case Dense16:
            return next16[static_cast<std::size_t>(s) * classes + c] / classes;
        case Dense32:
            return next32[static_cast<std::size_t>(s) * classes + c] / classes;
        case Sparse:
            break;
        }
        if (c == 0)
            return 0;
        for (;;) {
            if (c == blank_class && ends_blank[s])
                return s;
            const std::uint8_t* b = kid_class.data() + kid_begin[s];
            const std::uint8_t* e = kid_class.data() + kid_begin[s + 1];
            const std::uint8_t* hit = std::lower_bound(b, e, static_cast<std::uint8_t>(c));
            if (hit != e && *hit == c)
                return kid_state[hit - kid_class.data()];
            if (s == 0)
                return 0;
            s = fail[s];
        }
    }

    // Feeds bytes from `pos` until a state that ends a key is entered (true,
    // `pos` past that byte) or the end is reached (false).
    bool RunToOutput(const unsigned char* t, unsigned& pos, unsigned end, std::uint32_t& state) const
    {
        switch (mode) {
        case Dense16:
            return RunDense(next16.data(), t, pos, end, state);
        case Dense32:
            return RunDense(next32.data(), t, pos, end, state);
        case Sparse:
            break;
        }
        std::uint32_t s = state;
        unsigned i = pos;
        while (i < end) {
            s = Step(s, cls[t[i++]]);
            if (s >= first_out) {
                pos = i;
                state = s;
                return true;
            }
        }
        pos = i;
        state = s;
        return false;
    }

    template <class T>
    bool RunDense(const T* next, const unsigned char* t, unsigned& pos, unsigned end,
                  std::uint32_t& state) const
    {
        const std::uint32_t out = first_out * classes;
        std::uint32_t s = state * classes;
        unsigned i = pos;
        bool hit = false;
        while (end - i >= 4) {
            s = next[s + cls[t[i]]];
            if (s >= out) { i += 1; hit = true; break; }
            s = next[s + cls[t[i + 1]]];
            if (s >= out) { i += 2; hit = true; break; }
            s = next[s + cls[t[i + 2]]];
            if (s >= out) { i += 3; hit = true; break; }
            s = next[s + cls[t[i + 3]]];
            i += 4;
            if (s >= out) { hit = true; break; }
        }
        if (!hit) {
            while (i < end) {
                s = next[s + cls[t[i++]]];
                if (s >= out) {
                    hit = true;
                    break;
                }
            }
        }
        pos = i;
        state = s / classes;
        return hit;
    }
};

// ---- the scan position -------------------------------------------------------

struct HyperTextSearch01::Cursor {
    struct Pending {
        std::uint32_t first;  // the match starts at every place first..last (a blank run)
        std::uint32_t last;
        std::uint32_t key;
    };

    unsigned pos = 0;          // bytes before it have been fed
    std::uint32_t state = 0;
    std::uint32_t elems = 0;   // collapsed elements fed (counted only while the ring is kept)
    bool ring_valid = false;
    std::vector<std::uint32_t> ring;  // start of each of the last elements
    std::uint32_t mask = 0;
    std::vector<Pending> pending;
    unsigned next_place = 0;   // places before it have been reported
    std::vector<std::uint32_t> here;  // keys matching at here_place, in index order
    std::size_t here_next = 0;
    unsigned here_place = 0;
    bool done = false;

    void Reset(const Machine& m)
    {
        pos = 0;
        state = 0;
        elems = 0;
        ring_valid = false;
        std::size_t size = 2;
        while (size < static_cast<std::size_t>(m.max_depth) + 2)
            size *= 2;
        ring.assign(size, 0);
        mask = static_cast<std::uint32_t>(size - 1);
        pending.clear();
        next_place = 0;
        here.clear();
        here_next = 0;
        here_place = 0;
        done = false;
    }

    static bool Continues(const Machine& m, const unsigned char* t, unsigned i)
    {
        return m.blank[t[i]] && i > 0 && m.blank[t[i - 1]];
    }

    // Rebuilds the starts of the elements of the current state's string.
    void EnsureRing(const Machine& m, const unsigned char* t)
    {
        if (ring_valid)
            return;
        const std::uint32_t d = m.depth[state];
        unsigned i = pos;
        for (std::uint32_t k = 0; k < d && i > 0; ++k) {
            unsigned j = i - 1;
            if (m.blank[t[j]])
                while (j > 0 && m.blank[t[j - 1]])
                    --j;
            ring[(elems - k) & mask] = j;
            i = j;
        }
        ring_valid = true;
    }

    // Earliest place at which a match not yet found could start.
    unsigned Frontier(const Machine& m, const unsigned char* t)
    {
        const std::uint32_t d = m.depth[state];
        if (d == 0)
            return pos;
        EnsureRing(m, t);
        return ring[(elems - d + 1) & mask];
    }

    // Queues every key that ends with the element just fed.
    void AddOutputs(const Machine& m, const unsigned char* t, unsigned end)
    {
        for (std::uint32_t s = state; s != 0; s = m.dict[s]) {
            const std::uint32_t b = m.own_begin[s];
            const std::uint32_t e = m.own_begin[s + 1];
            if (b == e)
                continue;
            const std::uint32_t first = ring[(elems - m.depth[s] + 1) & mask];
            std::uint32_t last = first;
            if (m.starts_blank[m.own[b]])
                while (last + 1 < end && m.blank[t[last + 1]])
                    ++last;
            for (std::uint32_t k = b; k < e; ++k)
                pending.push_back({first, last, m.own[k]});
        }
    }

    void SlowStep(const Machine& m, const unsigned char* t, unsigned end)
    {
        EnsureRing(m, t);
        const unsigned i = pos;
        const bool cont = Continues(m, t, i);
        if (!cont)
            ring[++elems & mask] = i;
        state = m.Step(state, m.cls[t[i]]);
        pos = i + 1;
        if (!cont && state >= m.first_out)
            AddOutputs(m, t, end);
    }

    void RunFast(const Machine& m, const unsigned char* t, unsigned end)
    {
        ring_valid = false;
        while (m.RunToOutput(t, pos, end, state)) {
            if (Continues(m, t, pos - 1))
                continue;
            EnsureRing(m, t);
            AddOutputs(m, t, end);
            return;
        }
    }

    // The index of the next matching key, with its place; -1 at the end.
    long Next(const Machine& m, const unsigned char* t, unsigned end, unsigned& place)
    {
        for (;;) {
            if (here_next < here.size()) {
                place = here_place;
                return here[here_next++];
            }
            if (done)
                return -1;
            bool have = false;
            unsigned q = UINT_MAX;
            if (!m.empty_keys.empty() && next_place < end) {
                q = next_place;
                have = true;
            }
            for (const Pending& p : pending)
                if (!have || p.first < q) {
                    q = p.first;
                    have = true;
                }
            if (!have) {
                if (pos >= end) {
                    done = true;
                    return -1;
                }
                RunFast(m, t, end);
                continue;
            }
            if (pos < end && Frontier(m, t) <= q) {
                SlowStep(m, t, end);
                continue;
            }
            // Every match at q is known now.
            here.clear();
            here_next = 0;
            here_place = q;
            if (t[q] != 0)
                here.insert(here.end(), m.empty_keys.begin(), m.empty_keys.end());
            std::size_t keep = 0;
            for (std::size_t k = 0; k < pending.size(); ++k) {
                Pending p = pending[k];
                if (p.first == q) {
                    here.push_back(p.key);
                    if (p.last == q)
                        continue;
                    p.first = q + 1;
                }
                pending[keep++] = p;
            }
            pending.resize(keep);
            std::sort(here.begin(), here.end());
            next_place = q + 1;
        }
    }
};

// ---- HyperTextSearch01 -------------------------------------------------------

HyperTextSearch01::HyperTextSearch01() = default;

HyperTextSearch01::~HyperTextSearch01() = default;

int HyperTextSearch01::AddKey(const char* key, int id)
{
    if (id == -1)
        return 0;
    if (key_count_ >= keys_.Count()) {
        const unsigned int grow_to = key_count_ == 0 ? 1
                                     : key_count_ > UINT_MAX / 2 ? key_count_ + 1
                                                                  : key_count_ * 2;
        keys_[grow_to - 1];
    }
    HyperTextKey01& k = keys_[key_count_];
    k.key = key ? key : "";
    k.id = id;
    ++key_count_;
    stale_ = true;
    return 1;
}

int HyperTextSearch01::AddKey(const zstring& key, int id)
{
    return AddKey(key.c_str(), id);
}

int HyperTextSearch01::FindFirst(const char* text)
{
    if (text == nullptr)
        return -1;
    const std::size_t n = std::strlen(text);
    return FindFirst(text, n > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(n));
}

int HyperTextSearch01::FindFirst(const char* text, unsigned int length)
{
    if (text == nullptr || key_count_ == 0)
        return -1;
    text_ = text;
    length_ = length;
    key_index_ = 0;
    position_ = 0;
    if (stale_)
        Compile();
    cursor_->Reset(*machine_);
    return Scan();
}

int HyperTextSearch01::FindNext()
{
    if (text_ == nullptr || key_count_ == 0 || !cursor_)
        return -1;
    if (cursor_->done && cursor_->here_next >= cursor_->here.size())
        return -1;
    if (stale_) {
        // Keys were added during the scan: scan again with them all and go on
        // after the match reported last.
        const unsigned int place = position_;
        const int index = key_index_;
        Compile();
        cursor_->Reset(*machine_);
        for (;;) {
            unsigned int at = 0;
            const long k = cursor_->Next(*machine_, reinterpret_cast<const unsigned char*>(text_),
                                         length_, at);
            if (k < 0) {
                position_ = length_;
                return -1;
            }
            if (at > place || (at == place && k > index)) {
                position_ = at;
                key_index_ = static_cast<int>(k);
                return keys_[static_cast<unsigned int>(k)].id;
            }
        }
    }
    return Scan();
}

int HyperTextSearch01::Scan()
{
    unsigned int at = 0;
    const long k =
        cursor_->Next(*machine_, reinterpret_cast<const unsigned char*>(text_), length_, at);
    if (k < 0) {
        position_ = length_;
        return -1;
    }
    position_ = at;
    key_index_ = static_cast<int>(k);
    return keys_[static_cast<unsigned int>(k)].id;
}

void HyperTextSearch01::Compile()
{
    auto m = std::make_unique<Machine>();
    const FoldTable& fold = Fold();
    std::memcpy(m->blank, fold.blank, sizeof m->blank);

    // Each key as its collapsed sequence; keys holding 0xFF never match.
    const unsigned n = key_count_;
    std::vector<std::vector<std::uint8_t>> seq(n);
    std::vector<std::uint8_t> live(n, 0);
    bool used[256] = {};
    for (unsigned i = 0; i < n; ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(keys_[i].key.c_str());
        bool dead = false;
        std::vector<std::uint8_t>& s = seq[i];
        for (; *p; ++p) {
            const int c = fold.norm[*p];
            if (c < 0) {
                dead = true;
                break;
            }
            if (c == ' ' && !s.empty() && s.back() == ' ')
                continue;
            s.push_back(static_cast<std::uint8_t>(c));
        }
        if (dead)
            continue;
        if (s.empty()) {
            m->empty_keys.push_back(i);
            continue;
        }
        live[i] = 1;
        for (std::uint8_t c : s)
            used[c] = true;
    }

    std::uint8_t class_of[256] = {};
    unsigned classes = 1;
    for (int c = 1; c < 256; ++c)
        if (used[c])
            class_of[c] = static_cast<std::uint8_t>(classes++);
    m->classes = classes;
    m->blank_class = used[' '] ? class_of[' '] : 0;
    for (int b = 0; b < 256; ++b) {
        const int c = fold.norm[b];
        m->cls[b] = (c > 0 && used[c]) ? class_of[c] : 0;
    }

    // The trie, with its nodes numbered as created.
    struct Node {
        std::vector<std::pair<std::uint8_t, std::uint32_t>> kids;
        std::vector<std::uint32_t> keys;
        std::uint32_t depth = 0;
        bool ends_blank = false;
    };
    std::vector<Node> node(1);
    m->starts_blank.assign(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        if (!live[i])
            continue;
        std::uint32_t s = 0;
        for (std::uint8_t c : seq[i]) {
            const std::uint8_t cc = class_of[c];
            std::uint32_t next = 0;
            for (const auto& kid : node[s].kids)
                if (kid.first == cc) {
                    next = kid.second;
                    break;
                }
            if (next == 0) {
                next = static_cast<std::uint32_t>(node.size());
                Node fresh;
                fresh.depth = node[s].depth + 1;
                fresh.ends_blank = c == ' ';
                node.push_back(std::move(fresh));
                node[s].kids.emplace_back(cc, next);
            }
            s = next;
        }
        node[s].keys.push_back(i);
        m->starts_blank[i] = seq[i].front() == ' ';
        m->max_depth = std::max<unsigned>(m->max_depth, static_cast<unsigned>(seq[i].size()));
    }
    const std::size_t count = node.size();
    for (Node& nd : node)
        std::sort(nd.kids.begin(), nd.kids.end());

    // Fail and dictionary links, breadth first.
    std::vector<std::uint32_t> order;
    order.reserve(count);
    order.push_back(0);
    std::vector<std::uint32_t> fail(count, 0), dict(count, 0);
    auto child = [&](std::uint32_t s, std::uint8_t c) -> std::uint32_t {
        for (const auto& kid : node[s].kids)
            if (kid.first == c)
                return kid.second;
        return 0;
    };
    for (std::size_t h = 0; h < order.size(); ++h) {
        const std::uint32_t u = order[h];
        for (const auto& [c, v] : node[u].kids) {
            std::uint32_t f = 0;
            if (u != 0) {
                std::uint32_t g = fail[u];
                for (;;) {
                    const std::uint32_t w = child(g, c);
                    if (w != 0) {
                        f = w;
                        break;
                    }
                    if (g == 0)
                        break;
                    g = fail[g];
                }
            }
            fail[v] = f;
            dict[v] = node[f].keys.empty() ? dict[f] : f;
            order.push_back(v);
        }
    }

    // Number the states that end no key first, so one comparison finds outputs.
    std::vector<std::uint32_t> id(count);
    std::uint32_t next_id = 0;
    for (std::uint32_t u : order)
        if (node[u].keys.empty() && dict[u] == 0)
            id[u] = next_id++;
    m->first_out = next_id;
    for (std::uint32_t u : order)
        if (!(node[u].keys.empty() && dict[u] == 0))
            id[u] = next_id++;

    m->states = static_cast<unsigned>(count);
    m->depth.assign(count, 0);
    m->dict.assign(count, 0);
    m->own_begin.assign(count + 1, 0);
    for (std::size_t u = 0; u < count; ++u) {
        m->depth[id[u]] = node[u].depth;
        m->dict[id[u]] = dict[u] == 0 ? 0 : id[dict[u]];
        m->own_begin[id[u] + 1] = static_cast<std::uint32_t>(node[u].keys.size());
    }
    for (std::size_t s = 0; s < count; ++s)
        m->own_begin[s + 1] += m->own_begin[s];
    m->own.assign(m->own_begin[count], 0);
    for (std::size_t u = 0; u < count; ++u)
        std::copy(node[u].keys.begin(), node[u].keys.end(), m->own.begin() + m->own_begin[id[u]]);

    const std::size_t cells = count * classes;
    if (cells <= kDenseLimit) {
        // Rows are filled breadth first, so a fail state's row is ready before it is copied.
        std::vector<std::uint32_t> table(cells, 0);
        for (std::uint32_t u : order) {
            std::uint32_t* row = table.data() + static_cast<std::size_t>(id[u]) * classes;
            const std::uint32_t* fail_row =
                table.data() + static_cast<std::size_t>(id[fail[u]]) * classes;
            for (unsigned c = 0; c < classes; ++c) {
                const std::uint32_t v = c == 0 ? 0 : child(u, static_cast<std::uint8_t>(c));
                if (v != 0)
                    row[c] = id[v] * classes;
                else if (c != 0 && c == m->blank_class && node[u].ends_blank)
                    row[c] = id[u] * classes;
                else
                    row[c] = u == 0 ? 0 : fail_row[c];
            }
        }
        if (cells <= 65536) {
            m->mode = Machine::Dense16;
            m->next16.assign(table.begin(), table.end());
        } else {
            m->mode = Machine::Dense32;
            m->next32 = std::move(table);
        }
    } else {
        m->mode = Machine::Sparse;
        m->fail.assign(count, 0);
        m->ends_blank.assign(count, 0);
        m->kid_begin.assign(count + 1, 0);
        for (std::size_t u = 0; u < count; ++u) {
            m->fail[id[u]] = id[fail[u]];
            m->ends_blank[id[u]] = node[u].ends_blank;
            m->kid_begin[id[u] + 1] = static_cast<std::uint32_t>(node[u].kids.size());
        }
        for (std::size_t s = 0; s < count; ++s)
            m->kid_begin[s + 1] += m->kid_begin[s];
        m->kid_class.assign(m->kid_begin[count], 0);
        m->kid_state.assign(m->kid_begin[count], 0);
        for (std::size_t u = 0; u < count; ++u) {
            std::uint32_t at = m->kid_begin[id[u]];
            for (const auto& [c, v] : node[u].kids) {
                m->kid_class[at] = c;
                m->kid_state[at] = id[v];
                ++at;
            }
        }
    }

    machine_ = std::move(m);
    if (!cursor_)
        cursor_ = std::make_unique<Cursor>();
    stale_ = false;
}
