#!/usr/bin/env python3
"""The floor of the large-article benchmark: a plain client that sends GROUP
and ARTICLE for the group's first article and reads the reply into memory.

usage: nntp_article_floor.py HOST PORT GROUP
Prints the reply's bytes, the time from the connect to the reply's end line
and the peak RSS on one line.
"""
import resource, socket, sys, time

host, port, group = sys.argv[1], int(sys.argv[2]), sys.argv[3]
t0 = time.perf_counter()
s = socket.create_connection((host, port), timeout=60)
s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
buf = bytearray()


def line():
    while True:
        i = buf.find(b"\n")
        if i >= 0:
            l = bytes(buf[:i + 1])
            del buf[:i + 1]
            return l
        d = s.recv(1 << 20)
        if not d:
            raise EOFError("connection closed")
        buf.extend(d)


line()  # greeting
s.sendall(("GROUP %s\r\n" % group).encode())
first = int(line().split()[2])
s.sendall(b"ARTICLE %d\r\n" % first)
if not line().startswith(b"220"):
    sys.exit("ARTICLE refused")
while not buf.endswith(b"\r\n.\r\n"):
    d = s.recv(1 << 20)
    if not d:
        raise EOFError("connection closed")
    buf.extend(d)
dt = time.perf_counter() - t0
print("bytes=%d seconds=%.4f peak_rss_kb=%d" %
      (len(buf), dt, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
