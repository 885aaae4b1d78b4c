#!/usr/bin/env python3
"""Drives kbdsim's live session on a pseudo-terminal, as a person at a
terminal would: it types lines and waits for what they show (never for a
fixed time), then checks the session's end and its history.

    live_test.py --kbdsim CMD

Ends with the line "N passed, M failed".
"""
import argparse
import os
import pty
import select
import shlex
import shutil
import sys
import tempfile
import time

PROMPT = 'kbdsim> '
PATIENCE = 30.0  # seconds before a wait gives up: a failure, not a timing


class Session:
    def __init__(self, kbdsim, args, home, colour=False):
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': home,
               'TERM': 'xterm', 'LANG': 'C.UTF-8'}
        if not colour:
            env['NO_COLOR'] = '1'
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvpe(kbdsim[0], kbdsim + args, env)
        self.seen = ''
        self.mark = 0  # waits look at what came after the previous wait

    def read_some(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([self.fd], [], [], left)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the other side closed
            return False
        if not data:
            return False
        self.seen += data.decode('utf-8', 'replace')
        return True

    def wait_for(self, text):
        deadline = time.monotonic() + PATIENCE
        while text not in self.seen[self.mark:]:
            if not self.read_some(deadline):
                raise AssertionError('never saw %r; the screen ends with:\n%s'
                                     % (text, self.seen[-1500:]))
        found = self.seen.index(text, self.mark)
        self.mark = found + len(text)
        return self.seen[found:self.mark]

    def type(self, keys):
        os.write(self.fd, keys.encode())

    def line(self, text):
        self.type(text + '\r')

    def finish(self):
        """Reads to the end and returns the exit status."""
        deadline = time.monotonic() + PATIENCE
        while self.read_some(deadline):
            pass
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.WEXITSTATUS(status) if os.WIFEXITED(status) else -1


def test_typing_help_errors_and_the_end(kbdsim, home):
    s = Session(kbdsim, [], home)
    s.wait_for('live session')
    s.wait_for(PROMPT)
    s.line('tap h i')
    s.wait_for('"h" U+0068')
    s.wait_for('"i" U+0069')
    s.wait_for('typed so far: "hi"')
    s.wait_for(PROMPT)
    s.line('pres a')
    s.wait_for("unknown command 'pres' (did you mean 'press'?)")
    s.wait_for(PROMPT)
    s.line('tap 200')
    s.wait_for('0..127')
    s.wait_for(PROMPT)
    s.line('help')
    s.wait_for('tounicode')
    s.wait_for('altgrlock')
    s.wait_for(PROMPT)
    s.line('help press')
    s.wait_for('press K...')
    s.wait_for(PROMPT)
    s.type('tap lsh\t\r')  # Tab completes the key name
    s.wait_for('VK_LSHIFT')
    s.wait_for(PROMPT)
    s.type('\x04')  # Ctrl-D on an empty line ends the session
    s.wait_for('typed: "hi"')
    assert '\x1b[32m' not in s.seen, 'colour with NO_COLOR set'
    status = s.finish()
    assert status == 0, 'exit status %d' % status
    with open(os.path.join(home, '.kbdsim_history'), encoding='utf-8') as f:
        history = f.read().splitlines()
    assert 'tap h i' in history and 'tap lshift ' in history, history


def test_colour_on_a_terminal_and_quit(kbdsim, home):
    s = Session(kbdsim, ['--layout', 'brazil'], home, colour=True)
    s.wait_for('brazil')
    s.wait_for(PROMPT)
    s.line('tap 58')  # ç on the Brazilian layout
    s.wait_for('U+00E7')
    s.wait_for(PROMPT)
    s.line('quit')
    s.wait_for('typed: "ç"')
    assert '\x1b[32m' in s.seen, 'no colour on a terminal'
    assert s.finish() == 0


def test_realtime_repeat_streams_until_release(kbdsim, home):
    s = Session(kbdsim, ['--realtime'], home)
    s.wait_for(PROMPT)
    s.line('press a')
    s.wait_for('press   VK_A')
    s.wait_for(PROMPT)
    # Nothing typed now: the repeats arrive on their own while the prompt waits.
    s.wait_for('repeat  VK_A')
    s.wait_for('repeat  VK_A')
    s.line('release a')
    s.wait_for('release VK_A')
    s.wait_for(PROMPT)
    s.line('quit')
    s.wait_for('typed: "aaa')
    assert s.finish() == 0


TESTS = [test_typing_help_errors_and_the_end, test_colour_on_a_terminal_and_quit,
         test_realtime_repeat_streams_until_release]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--kbdsim', required=True, type=shlex.split,
                        help='the simulator command, with its emulator if it needs one')
    args = parser.parse_args()
    passed = failed = 0
    for test in TESTS:
        home = tempfile.mkdtemp(prefix='kbdsim_live_')
        try:
            test(args.kbdsim, home)
            passed += 1
        except AssertionError as error:
            failed += 1
            print('FAIL %s: %s' % (test.__name__, error))
        finally:
            shutil.rmtree(home, ignore_errors=True)
    print('%d passed, %d failed' % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == '__main__':
    sys.exit(main())
