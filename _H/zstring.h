// zstring: the byte string of every class and file format.
// n_stream: a zstring that writes and reads itself in the stream form.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <sstream>

class zstring {
public:
    // Values of strip()'s type.
    enum strip_type { strip_leading = 0, strip_trailing = 1, strip_both = 2 };

    static constexpr unsigned int npos = static_cast<unsigned int>(-1);
    static constexpr unsigned int default_iomax = 10240;
    static constexpr unsigned int growth_space = 12;
    static constexpr unsigned int token_limit = 1023;
    // The longest text a zstring holds. Longer texts are not taken: an
    // assignment leaves the text empty, an append, prepend or insert leaves
    // it as it was.
    static constexpr unsigned int max_length = 0xFFFFFFFFu - growth_space - 5;
    // 1 when a text of `held` bytes can take `added` more.
    static int fits(std::size_t held, std::size_t added) {
        return held <= max_length && added <= max_length - held;
    }

    // Construction and assignment (a null text counts as the empty text).
    zstring();
    zstring(const zstring& other);
    zstring(const char* text);
    // Takes what was written to the stream as the text and empties the stream.
    explicit zstring(std::ostringstream& os);
    virtual ~zstring();

    void _init();

    zstring& assign(const char* text);
    zstring& assign(const zstring& other);
    zstring& assign(int n);
    zstring& assign(long n);
    zstring& assign(char c);
    zstring& operator=(const zstring& other);
    zstring& operator=(const char* text);
    zstring& operator=(int n);
    zstring& operator=(char c);

    zstring& append(const char* text);
    zstring& append(const zstring& other);
    zstring& append(char c);
    zstring& prepend(const char* text);
    zstring& prepend(const zstring& other);
    zstring& prepend(char c);
    zstring& insert(unsigned int pos, const char* text);
    zstring& insert(unsigned int pos, const zstring& other);
    // Replaces the text by n bytes that the caller writes at the returned
    // address (no NUL among them), as assign would hold them; only the room
    // past them is cleared. Null, and the text empty, when n is too long.
    char* overwrite(std::size_t n);
    // Takes over a buffer from new[] of `allocated` bytes whose first n
    // bytes (no NUL among them) become the text, held as assign would hold
    // them; the buffer is delete[]d later. A buffer without that room is
    // copied and freed; a text too long is freed and the text left empty.
    void adopt(char* buffer, std::size_t n, std::size_t allocated);
    // True while the text lies in the buffer adopt took: edits in place
    // keep it, any new buffer ends it.
    bool adopted() const { return adopted_; }

    // Access and conversion.
    unsigned int length() const;
    const char* c_str() const { return text_; }
    // Index below the capacity; any larger index is held to the buffer's last byte.
    char& operator[](unsigned int i);
    const char& operator[](unsigned int i) const;
    int is_null() const { return text_[0] == '\0'; }
    long as_int() const;
    unsigned int iomax() const { return iomax_; }
    // Sets the read limit: -1 restores 10240, 0 is ignored. Returns the limit.
    unsigned int iomax(unsigned int n);
    unsigned int instance_growth_space() const { return growth_; }
    // Bytes allocated for the text (its terminating NUL included).
    unsigned int capacity() const { return capacity_; }

    // Comparison, search and counting. flag 0: exact; otherwise A-Z fold to a-z.
    static int ci_strcmp(const char* a, const char* b, int flag);
    int cmp(const zstring& other, int flag = 0) const;
    int cmp(const char* other, int flag = 0) const;
    int equals(const zstring& other, int flag = 0) const;
    int equals(const char* other, int flag = 0) const;
    bool operator==(const zstring& other) const { return equals(other, 0) != 0; }
    bool operator==(const char* other) const { return equals(other, 0) != 0; }
    bool operator!=(const zstring& other) const { return !equals(other, 0); }
    bool operator!=(const char* other) const { return !equals(other, 0); }

    static const char* ci_strstr(const char* text, const char* pattern, int flag);
    static char* ci_strstr(char* text, const char* pattern, int flag);
    static const char* ci_strchr(const char* text, char c, int flag);
    static char* ci_strchr(char* text, char c, int flag);
    static char* strrev(char* s);

    unsigned int find(char c, unsigned int start = 0, int flag = 0) const;
    unsigned int find(const char* text, unsigned int start = 0, int flag = 0) const;
    unsigned int find(const zstring& text, unsigned int start = 0, int flag = 0) const;
    unsigned int rfind(char c, unsigned int start = 0, int flag = 0) const;
    unsigned int rfind(const char* text, unsigned int lowest = 0, int flag = 0) const;
    unsigned int rfind(const zstring& text, unsigned int lowest = 0, int flag = 0) const;
    unsigned int find_last(const char* text, unsigned int start = 0, int flag = 0) const;
    unsigned int find_last(const zstring& text, unsigned int start = 0, int flag = 0) const;
    unsigned int find_last(char c, unsigned int start = 0, int flag = 0) const;
    unsigned int tally(const char* pattern, int flag = 0) const;
    unsigned int tally(const zstring& pattern, int flag = 0) const;

    // Pieces of the text.
    zstring substr(unsigned int start, unsigned int count = npos) const;
    const char* substr(zstring& dest, unsigned int start) const;
    zstring subpos(unsigned int start, unsigned int end) const;
    zstring& copy_bytes(zstring& dest, unsigned int start, unsigned int n) const;
    zstring& copy_pos(zstring& dest, unsigned int start, unsigned int end) const;
    // A new[] copy of text[start, end), or null; the caller delete[]s it.
    static char* _substr(const char* text, unsigned int start, unsigned int end);

    // Editing in place.
    void remove(unsigned int pos);
    void remove_bytes(unsigned int pos, unsigned int n);
    void remove_pos(unsigned int start, unsigned int end);
    unsigned int remove_prefix(const char* other, int flag = 0);
    unsigned int remove_prefix(const zstring& other, int flag = 0);
    unsigned int remove_pattern(const char* pattern, int flag = 0);
    unsigned int remove_pattern(const zstring& pattern, int flag = 0);
    unsigned int replace(const char* from, const char* to, int flag = 0);
    unsigned int replace(const zstring& from, const zstring& to, int flag = 0);
    int snip(char c);
    unsigned int strip(int type, char c = ' ');
    int mkwhite();
    unsigned int to_upper();
    unsigned int to_lower();
    void reverse();

    // Classification (single bytes).
    int is_space() const;
    static int is_white(char c);
    int is_white() const;
    int is_white(unsigned int pos) const;
    int is_white(int pos) const { return is_white(static_cast<unsigned int>(pos)); }
    int is_alnum(unsigned int pos) const;
    int is_alpha(unsigned int pos) const;
    int is_ascii() const;
    unsigned int seek_binary(int allow) const;

    // Tokens and lines.
    zstring get_token(const char* pattern) const;
    zstring get_token(const zstring& pattern) const;
    zstring remove_token(const char* pattern);
    zstring remove_token(const zstring& pattern);
    std::istream& read_token(std::istream& is);
    std::istream& readline(std::istream& is, char delim = '\n');
    std::istream& read_line(std::istream& is, char delim = '\n') { return readline(is, delim); }
    std::istream& read_string(std::istream& is, char delim = '\n') { return readline(is, delim); }
    std::istream& read_to_delim(std::istream& is, char delim = '\n') { return readline(is, delim); }

    // Stream forms.
    virtual std::ostream& write(std::ostream& os) const;
    virtual std::istream& read(std::istream& is);
    virtual std::ostream& write_stream(std::ostream& os) const;
    virtual std::istream& read_stream(std::istream& is);
    virtual std::ostream& write_string(std::ostream& os) const;

private:
    // Replaces the buffer by a zeroed one of `size` bytes holding `len` bytes of `src`.
    void set_buffer(unsigned int size, const char* src, unsigned int len);
    // The buffer serves again when it is of that very size and not adopted:
    // it ends as set_buffer's would (`src` null: the caller writes the `len`
    // bytes). False, nothing changed, for any other buffer.
    bool reuse_buffer(unsigned int size, const char* src, unsigned int len);
    // Makes room for `total` text bytes, keeping the text (append's rule).
    void reserve_for(unsigned int total);
    // Replaces the text by `n` bytes of `src` (assign's growth rule); `src` may be the own text.
    void assign_bytes(const char* src, std::size_t n);
    std::istream& read_word(std::istream& is, unsigned int max_chars);
    unsigned int token_bounds(const char* pattern, unsigned int& begin) const;

    char* text_ = nullptr;
    unsigned int capacity_ = 0;
    unsigned int iomax_ = default_iomax;
    unsigned int growth_ = growth_space;
    bool adopted_ = false;
};

class n_stream : public zstring {
public:
    n_stream() = default;
    n_stream(const n_stream& other) = default;
    n_stream(const zstring& other) : zstring(other) {}
    n_stream(const char* text) : zstring(text) {}
    ~n_stream() override = default;

    using zstring::operator=;
    n_stream& operator=(const n_stream& other) {
        zstring::operator=(other);
        return *this;
    }
    n_stream& operator=(const zstring& other) {
        zstring::operator=(other);
        return *this;
    }
    n_stream& operator=(const char* text) {
        zstring::operator=(text);
        return *this;
    }

    std::ostream& write(std::ostream& os) const override { return write_stream(os); }
    std::istream& read(std::istream& is) override { return read_stream(is); }
};
