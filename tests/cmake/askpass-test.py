#!/usr/bin/env python3
"""The sudo password helper on a terminal of its own (a pseudo-terminal).

  askpass-test.py HELPER

Echo is off before the prompt shows: the helper's `stty -echo` is held back
until the test has seen whatever the helper wrote before it, so a prompt
written first is seen while echo is still on. The password comes back on
stdout unechoed, and the terminal's echo is back however the helper ends:
answered, its input closed, or a signal while it waits.
"""
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

PROMPT = b"Pass for test: "
FAILURES = []


def check(ok, what):
    if not ok:
        FAILURES.append(what)
        print("FAIL: " + what, file=sys.stderr)


class Helper:
    """The helper run on a new pseudo-terminal, which is its /dev/tty."""

    def __init__(self, helper, work):
        self.master, self.slave = os.openpty()
        self.work = work
        self.log = os.path.join(work, "stty.log")
        self.go = os.path.join(work, "go")
        for path in (self.log, self.go):
            if os.path.exists(path):
                os.unlink(path)
        os.mkfifo(self.go)
        open(self.log, "w").close()
        env = dict(os.environ, PATH=os.path.join(work, "bin") + os.pathsep + os.environ["PATH"],
                   HARVOX_SUDO_ASKED="")
        slave = self.slave

        def own_terminal():
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(["sh", helper, PROMPT.decode()], stdin=slave,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                                     start_new_session=True, preexec_fn=own_terminal)
        self.shown = b""
        self.released = 0

    def echo_on(self):
        return bool(termios.tcgetattr(self.slave)[3] & termios.ECHO)

    def drain(self, wait):
        ready, _, _ = select.select([self.master], [], [], wait)
        if ready:
            try:
                self.shown += os.read(self.master, 4096)
            except OSError:
                pass

    def pending_calls(self):
        with open(self.log) as f:
            return [line.split() for line in f]

    def held(self):
        """True when an stty call waits for the test's word."""
        return len(self.pending_calls()) > self.released

    def release(self):
        with open(self.go, "w") as go:
            go.write("go\n")
        self.released += 1

    def run_while(self, going):
        """Lets each held stty call go while going() holds and the helper runs."""
        deadline = time.monotonic() + 60
        while going() and self.proc.poll() is None and time.monotonic() < deadline:
            if self.held():
                self.release()
            self.drain(0.05)

    def until_prompt(self):
        """Runs the helper up to its prompt, letting each held stty call go;
        whether echo was off when the prompt was seen."""
        deadline = time.monotonic() + 60
        while PROMPT not in self.shown:
            if time.monotonic() > deadline or self.proc.poll() is not None:
                check(False, "the helper showed no prompt")
                return None
            if self.held():
                # what the helper wrote before this call is seen first
                self.drain(0)
                if PROMPT in self.shown:
                    break
                self.release()
            self.drain(0.05)
        return not self.echo_on()

    def until_echo_off(self):
        """Lets held stty calls go until echo is off: the helper waits."""
        self.run_while(self.echo_on)
        return not self.echo_on()

    def let_go(self):
        """Lets every further held stty call go until the helper ends."""
        self.run_while(lambda: True)
        out = self.proc.stdout.read()
        self.proc.wait()
        self.drain(0)
        return out

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    helper = os.path.abspath(argv[1])
    stty = shutil.which("stty")
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "bin"))
        wrapper = os.path.join(work, "bin", "stty")
        # A call that turns echo off waits for the test's word.
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\ncase " $* " in *" -echo "*)\n'
                    '  echo "$*" >>"%s"; read go <"%s" ;;\nesac\nexec %s "$@"\n'
                    % (os.path.join(work, "stty.log"), os.path.join(work, "go"), stty))
        os.chmod(wrapper, 0o755)

        # answered
        run = Helper(helper, work)
        try:
            check(run.until_prompt() is True, "echo is on when the prompt shows")
            os.write(run.master, b"s3cret word\n")
            out = run.let_go()
            check(out == b"s3cret word\n", "the password on stdout is %r" % out)
            check(run.proc.returncode == 0, "answered, the helper ends with %d" % run.proc.returncode)
            check(b"s3cret" not in run.shown, "the password was echoed: %r" % run.shown)
            check(run.echo_on(), "echo stays off after an answer")
        finally:
            run.close()

        # its input closed (Ctrl-D), then each signal while it waits
        endings = [("end of input", None)] + [
            (name, getattr(signal, name)) for name in ("SIGTERM", "SIGINT", "SIGHUP")]
        for name, sig in endings:
            run = Helper(helper, work)
            try:
                if run.until_prompt() is None or not run.until_echo_off():
                    check(False, "the helper did not wait with echo off")
                    continue
                if sig is None:
                    os.write(run.master, b"\x04")
                else:
                    os.killpg(run.proc.pid, sig)
                out = run.let_go()
                check(run.proc.returncode != 0, "after %s the helper ends with 0" % name)
                check(out == b"", "after %s the helper printed %r" % (name, out))
                check(run.echo_on(), "echo stays off after %s" % name)
            finally:
                run.close()
    if FAILURES:
        return 1
    print("askpass: echo off before the prompt, back on at every end")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
