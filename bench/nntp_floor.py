#!/usr/bin/env python3
"""The floor of the fetch benchmark: a minimal one-command-at-a-time NNTP client.

usage: nntp_floor.py HOST PORT GROUP [DIRECTORY]
Sends GROUP, then for each number from the newest down STAT n and, when it
exists, ARTICLE n, reading each reply to its end before the next command
(TCP_NODELAY, TCP_QUICKACK before every read). With a directory, each
article's reply is written to a file of its own there (open, write, close).
Prints the article count, the article bytes, the time and the peak RSS on
one line.
"""
import os, resource, socket, sys, time

host, port, group = sys.argv[1], int(sys.argv[2]), sys.argv[3]
directory = sys.argv[4] if len(sys.argv) > 4 else None
s = socket.create_connection((host, port), timeout=30)
s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
buf = b""


def fill():
    global buf
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
    d = s.recv(65536)
    if not d:
        raise EOFError("connection closed")
    buf += d


def line():
    global buf
    while True:
        i = buf.find(b"\n")
        if i >= 0:
            l, buf = buf[:i + 1], buf[i + 1:]
            return l
        fill()


def block():
    global buf
    start = 0
    while True:
        i = buf.find(b"\r\n.\r\n", start)
        if buf.startswith(b".\r\n"):
            i = -2
        if i != -1:
            end = i + 5
            b, buf = buf[:end], buf[end:]
            return b
        start = max(0, len(buf) - 4)
        fill()


def cmd(c):
    s.sendall(c.encode() + b"\r\n")
    return line()


line()  # greeting
t0 = time.perf_counter()
r = cmd("GROUP " + group).split()
first, last = int(r[2]), int(r[3])
articles = nbytes = 0
for n in range(last, first - 1, -1):
    if not cmd("STAT %d" % n).startswith(b"223"):
        continue
    if cmd("ARTICLE %d" % n).startswith(b"220"):
        b = block()
        nbytes += len(b)
        articles += 1
        if directory is not None:
            fd = os.open("%s/%d.TXT" % (directory, n), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
            os.write(fd, b)
            os.close(fd)
dt = time.perf_counter() - t0
print("articles=%d bytes=%d seconds=%.4f peak_rss_kb=%d" %
      (articles, nbytes, dt, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
