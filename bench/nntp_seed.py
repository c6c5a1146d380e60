#!/usr/bin/env python3
"""Seeds a group of the fetch benchmark: COUNT articles of about SIZE bytes,
fed with IHAVE from the peer address, one after the other.

usage: nntp_seed.py HOST PORT PEER_ADDRESS GROUP COUNT SIZE
"""
import email.utils, socket, sys
host, port, peer, group, count, size = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6])
s = socket.create_connection((host, port), timeout=30, source_address=(peer, 0))
f = s.makefile("rb")
def line():
    return f.readline().decode("latin-1")
line()
date = email.utils.formatdate(usegmt=True)
for i in range(count):
    mid = "<fetch-%d-%d@bench.invalid>" % (i, id(s))
    s.sendall(b"IHAVE " + mid.encode() + b"\r\n")
    r = line()
    if not r.startswith("335"):
        sys.exit("IHAVE: " + r)
    body = []
    n = 0
    while n < size:
        l = ("%05d article %d of the fetch benchmark, a line of text " % (n, i)).ljust(70, "x")
        body.append(l)
        n += len(l) + 2
    head = ["Path: bench", "From: Bench <bench@bench.invalid>", "Newsgroups: " + group,
            "Subject: Article %d" % i, "Message-ID: " + mid, "Date: " + date]
    s.sendall(("\r\n".join(head + [""] + body) + "\r\n.\r\n").encode())
    r = line()
    if not r.startswith("235"):
        sys.exit("IHAVE transfer: " + r)
s.sendall(b"QUIT\r\n")
