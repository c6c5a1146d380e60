/* The yardstick of the network benchmarks: the client's NNTP dialogue done as
 * plainly as it can be done, in blocking calls.
 *
 *   nntp_floor walk HOST PORT GROUP [DIRECTORY]
 *       GROUP, then for each number from the newest down STAT n and, when it
 *       exists, ARTICLE n;
 *   nntp_floor first HOST PORT GROUP [DIRECTORY]
 *       GROUP, then ARTICLE of the group's first article.
 *   nntp_floor walk HOST PORT GROUP DIRECTORY WORD,WORD...
 *       the walk, writing only the articles that hold one of the words (in
 *       any case).
 *
 * Each reply is read to its end before the next command, in reads of at
 * least 64 KB of room (as the client reads), with the empty line sent before
 * each further read of an article, as the client sends it. With a directory,
 * each article is written to a file of its own there (open, write, close).
 * Prints one line: articles, saved, bytes, seconds from the connect, walk_seconds
 * from the GROUP command, cpu_seconds (user + system), peak_rss_kb. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kLeastRoom = 64 * 1024 };

static int fd = -1;
static char* buf;
static size_t cap, len, pos; /* bytes [pos, len) are read and not yet used */

static void Die(const char* what) {
    fprintf(stderr, "nntp_floor: %s%s%s\n", what, errno ? ": " : "", errno ? strerror(errno) : "");
    exit(1);
}

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static double CpuSeconds(void) {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

static void Send(const char* text) {
    size_t n = strlen(text), sent = 0;
    while (sent < n) {
        ssize_t k = write(fd, text + sent, n - sent);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) Die("send");
        sent += (size_t)k;
    }
}

/* One read into the buffer, which keeps at least kLeastRoom of room; the
 * unread bytes move to its start. */
static void Fill(void) {
    if (pos > 0) {
        memmove(buf, buf + pos, len - pos);
        len -= pos;
        pos = 0;
    }
    if (cap - len < kLeastRoom) {
        size_t want = cap * 2 > len + kLeastRoom ? cap * 2 : len + kLeastRoom;
        char* grown = realloc(buf, want);
        if (!grown) Die("out of memory");
        buf = grown;
        cap = want;
    }
    ssize_t k;
    do k = read(fd, buf + len, cap - len);
    while (k < 0 && errno == EINTR);
    if (k < 0) Die("receive");
    if (k == 0) {
        errno = 0;
        Die("the server closed the connection");
    }
    len += (size_t)k;
}

/* The next reply line; its length (with the LF) in *n. */
static const char* Line(size_t* n) {
    size_t scanned = pos;
    for (;;) {
        const char* lf = memchr(buf + scanned, '\n', len - scanned);
        if (lf) {
            const char* line = buf + pos;
            *n = (size_t)(lf + 1 - line);
            pos += *n;
            return line;
        }
        scanned = len;
        size_t at = scanned - pos;
        Fill();
        scanned = pos + at;
    }
}

/* The text of a multi-line reply after its status line, through its end
 * line; its length in *n. */
static const char* Block(size_t* n) {
    size_t scanned = pos;
    if (len - pos >= 3 && memcmp(buf + pos, ".\r\n", 3) == 0) {
        *n = 3;
        pos += 3;
        return buf + pos - 3;
    }
    for (;;) {
        const char* end =
            len - scanned >= 4 ? memmem(buf + scanned, len - scanned, "\n.\r\n", 4) : 0;
        if (end) {
            const char* text = buf + pos;
            *n = (size_t)(end + 4 - text);
            pos += *n;
            return text;
        }
        size_t at = (len - pos >= 3 ? len - pos - 3 : 0);
        Send("\r\n");
        Fill();
        scanned = pos + at;
    }
}

/* Sends the command and returns its reply's status code. */
static int Command(const char* command) {
    size_t n;
    Send(command);
    return atoi(Line(&n));
}

/* Whether the text holds one of the comma-separated lower-case words, in any case. */
static int Holds(const char* text, size_t n, const char* words) {
    static char* lower;
    static size_t room;
    if (n > room) {
        free(lower);
        room = n * 2;
        lower = malloc(room);
        if (!lower) Die("out of memory");
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)text[i];
        lower[i] = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    for (const char* w = words; *w;) {
        const char* comma = strchr(w, ',');
        size_t k = comma ? (size_t)(comma - w) : strlen(w);
        if (k && memmem(lower, n, w, k)) return 1;
        w += k + (comma ? 1 : 0);
    }
    return 0;
}

static void Save(const char* directory, long number, const char* text, size_t n) {
    char name[4096];
    snprintf(name, sizeof name, "%s/%ld.TXT", directory, number);
    int out = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0) Die(name);
    while (n > 0) {
        ssize_t k = write(out, text, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) Die(name);
        text += k;
        n -= (size_t)k;
    }
    if (close(out) != 0) Die(name);
}

int main(int argc, char** argv) {
    if (argc < 5 || (strcmp(argv[1], "walk") != 0 && strcmp(argv[1], "first") != 0)) {
        fprintf(stderr,
                "usage: nntp_floor walk|first HOST PORT GROUP [DIRECTORY [WORD,WORD...]]\n");
        return 2;
    }
    const int walk = strcmp(argv[1], "walk") == 0;
    const char* directory = argc > 5 ? argv[5] : NULL;
    const char* words = argc > 6 ? argv[6] : NULL;
    const double t0 = Now(), cpu0 = CpuSeconds();

    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((unsigned short)atoi(argv[3]));
    if (inet_pton(AF_INET, argv[2], &address.sin_addr) != 1) Die("not an IPv4 address");
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, (struct sockaddr*)&address, sizeof address) != 0) Die("connect");
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    size_t n;
    if (atoi(Line(&n)) / 100 != 2) Die("no greeting");
    const double t1 = Now();
    char command[512];
    snprintf(command, sizeof command, "GROUP %s\r\n", argv[4]);
    Send(command);
    const char* reply = Line(&n);
    long count = 0, first = 0, last = 0;
    if (sscanf(reply, "211 %ld %ld %ld", &count, &first, &last) != 3) Die("GROUP refused");

    long articles = 0, saved = 0, bytes = 0;
    for (long number = walk ? last : first; number >= first; --number) {
        if (walk) {
            snprintf(command, sizeof command, "STAT %ld\r\n", number);
            if (Command(command) != 223) continue;
        }
        snprintf(command, sizeof command, "ARTICLE %ld\r\n", number);
        if (Command(command) != 220) continue;
        const char* text = Block(&n);
        ++articles;
        bytes += (long)n;
        if (directory && (!words || Holds(text, n, words))) {
            Save(directory, number, text, n);
            ++saved;
        }
        if (!walk) break;
    }
    const double t2 = Now();
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    printf(
        "articles=%ld saved=%ld bytes=%ld seconds=%.4f walk_seconds=%.4f cpu_seconds=%.4f "
        "peak_rss_kb=%ld\n",
        articles, saved, bytes, t2 - t0, t2 - t1, CpuSeconds() - cpu0, u.ru_maxrss);
    return 0;
}
