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
    s.wait_for('key 54 h')  # the brief trace, on a terminal
    s.wait_for('"h"')
    s.wait_for('"i"')
    s.wait_for('typed "hi"')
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
    s.wait_for('key 83 lshift')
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
    s.wait_for('"ç"')
    s.wait_for(PROMPT)
    s.line('quit')
    s.wait_for('typed: "ç"')
    assert '\x1b[32m' in s.seen, 'no colour on a terminal'
    assert s.finish() == 0


def test_realtime_repeat_streams_until_release(kbdsim, home):
    s = Session(kbdsim, ['--realtime', '--verbose'], home)
    s.wait_for(PROMPT)
    s.line('press a')
    s.wait_for('press    VK_A')
    s.wait_for(PROMPT)
    # Nothing typed now: the repeats arrive on their own while the prompt waits.
    s.wait_for('repeat   VK_A')
    s.wait_for('repeat   VK_A')
    s.line('release a')
    s.wait_for('release  VK_A')
    s.wait_for(PROMPT)
    s.line('quit')
    s.wait_for('typed: "aaa')
    assert s.finish() == 0


def test_ctrl_c_lets_go_of_held_keys(kbdsim, home):
    s = Session(kbdsim, ['--realtime'], home)
    s.wait_for(PROMPT)
    s.line('press a')
    s.wait_for('key 49 a')
    s.wait_for('repeat   "a"')
    s.type('\x03')  # Ctrl-C at the prompt: the held key is let go, its repeat stops
    s.wait_for('release 49')
    s.wait_for('key 49 a              release')
    s.wait_for(PROMPT)
    s.line('quit')
    s.wait_for('typed: "aa')
    tail = s.seen[s.seen.index('release 49'):]
    assert 'repeat' not in tail, 'repeats after Ctrl-C:\n' + tail
    assert s.finish() == 0


def test_ctrl_c_ends_a_wait_not_the_session(kbdsim, home):
    s = Session(kbdsim, ['--realtime'], home)
    s.wait_for(PROMPT)
    s.line('tap a')
    s.wait_for(PROMPT)
    s.line('wait 3600000')
    s.wait_for('Ctrl-C ends the wait')
    s.type('\x03')
    s.wait_for('the wait ended early')
    s.wait_for(PROMPT)
    s.line('quit')
    s.wait_for('typed: "a"')
    assert s.finish() == 0


def test_type_howto_and_completion(kbdsim, home):
    s = Session(kbdsim, ['--layout', 'latam'], home)
    s.wait_for(PROMPT)
    s.type('ty\t¿Qué?\r')  # Tab completes type
    s.wait_for('typed "¿Qué?"')
    s.wait_for(PROMPT)
    s.line('howto ñ')
    s.wait_for('ñ: Ñ (key 58)')
    s.wait_for(PROMPT)
    s.type('tap ñ\r')  # a key by its label
    s.wait_for('typed "ñ"')  # what this command typed, not all so far
    s.wait_for(PROMPT)
    s.type('tap !\r')
    s.wait_for('on latam ! is Shift + digit1 (key 17)')
    s.wait_for(PROMPT)
    s.type('pow\tof\t\r')  # power off, completed word by word
    s.wait_for('KeybdDriverPowerHandler')
    s.wait_for(PROMPT)
    s.line('quit')
    assert s.finish() == 0
    with open(os.path.join(home, '.kbdsim_history'), encoding='utf-8') as f:
        history = f.read().splitlines()
    assert 'power off ' in history, history


def test_a_program_on_a_pipe_gets_each_commands_trace_before_the_next(kbdsim, home):
    """A program that drives kbdsim through pipes waits on one command's
    trace before it writes the next: kbdsim must not hold it back."""
    import subprocess
    p = subprocess.Popen(kbdsim + ['--json', '-'], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    seen = b''
    for command, expected in [(b'tap 33\n', b'"char": 113,'), (b'tap 34\n', b'"char": 119,')]:
        p.stdin.write(command)
        p.stdin.flush()
        deadline = time.monotonic() + PATIENCE
        while expected not in seen:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([p.stdout], [], [], max(left, 0))
            assert ready, 'no trace for %r; got:\n%s' % (command, seen[-800:].decode())
            seen += os.read(p.stdout.fileno(), 65536)
    p.stdin.close()
    assert p.wait(timeout=PATIENCE) == 0


def test_keys_and_chart_of_the_danish_variant(kbdsim, home):
    """The variant's letters in the live session, its keys listed and its
    chart drawn there."""
    s = Session(kbdsim, ['--layout', 'nordic-dk'], home)
    PROMPT = 'kbdsim (letter switch)> '  # the variant's switch is on from the start
    s.wait_for(PROMPT)
    s.line('tap ø')
    s.wait_for('typed "ø"')
    s.wait_for(PROMPT)
    s.line('keys')
    s.wait_for('key 75  Æ')
    s.wait_for(PROMPT)
    chart = os.path.join(home, 'dk chart.svg')
    s.line('chart ' + chart)
    s.wait_for('the chart of nordic-dk is in')
    s.wait_for(PROMPT)
    s.line('howto æ')
    s.wait_for('æ: Æ (key 75)')
    s.wait_for(PROMPT)
    s.line('quit')
    assert s.finish() == 0
    with open(chart, encoding='utf-8') as f:
        svg = f.read()
    assert '<svg' in svg and 'Danish' in svg, svg[:200]


def test_expect_and_howto_for_the_state(kbdsim, home):
    s = Session(kbdsim, ['--layout', 'nordic'], home)
    s.wait_for(PROMPT)
    s.line('type Hej')
    s.wait_for('typed "Hej"')
    s.wait_for(PROMPT)
    s.line('expect typed Hej')
    s.wait_for(PROMPT)
    s.line('expect typed Hej')  # nothing typed since the last one
    s.wait_for('check failed: expect typed: "Hej" was expected, but "" was typed')
    s.wait_for(PROMPT)
    s.line('set letterswitch 1')
    s.wait_for('kbdsim (letter switch)> ')
    s.line('howto ø')
    s.wait_for('the ways with the letter switch on (1):')
    s.wait_for('ø: Ö (key 58)')
    s.wait_for('kbdsim (letter switch)> ')
    s.line('quit')
    assert s.finish() == 0


def test_the_prompt_shows_the_modes(kbdsim, home):
    s = Session(kbdsim, ['--layout', 'nordic'], home)
    s.wait_for(PROMPT)
    s.line('press lshift rshift')
    s.wait_for('kbdsim (Caps Lock)> ')
    s.line('release lshift rshift')
    s.wait_for('kbdsim (Caps Lock)> ')
    s.line('press altgrlock lctrl')
    s.wait_for('kbdsim (Caps Lock, AltGr lock, overlay)> ')
    s.line('release lctrl altgrlock')
    s.wait_for('kbdsim (Caps Lock, overlay)> ')
    s.line('set letterswitch 1')
    s.wait_for('kbdsim (Caps Lock, overlay, letter switch)> ')
    s.line('set letterswitch absent')
    s.wait_for('kbdsim (Caps Lock, overlay)> ')
    s.line('quit')
    assert s.finish() == 0


def test_a_long_wait_shows_a_short_note_of_what_it_typed(kbdsim, home):
    """A key held through a very long wait repeats on and on; Ctrl-C ends the
    wait, and what the wait typed is told in one short line, not all of it."""
    s = Session(kbdsim, ['--layout', 'nordic', '--brief'], home)
    s.wait_for(PROMPT)
    s.line('press a')
    s.wait_for(PROMPT)
    s.line('wait 100000000')
    for _ in range(300):
        s.wait_for('repeat')
    s.type('\x03')
    s.wait_for('the wait ended early (Ctrl-C)')
    note = s.wait_for(' characters more')
    line = s.seen[s.seen.rindex('\n', 0, s.mark - len(note)) + 1:s.mark]
    assert line.startswith('typed "aaa') and len(line) < 300, line
    s.wait_for(PROMPT)
    s.line('quit')
    assert s.finish() == 0


TESTS = [test_typing_help_errors_and_the_end, test_the_prompt_shows_the_modes,
         test_a_long_wait_shows_a_short_note_of_what_it_typed, test_keys_and_chart_of_the_danish_variant, test_colour_on_a_terminal_and_quit,
         test_realtime_repeat_streams_until_release, test_ctrl_c_lets_go_of_held_keys,
         test_ctrl_c_ends_a_wait_not_the_session, test_type_howto_and_completion,
         test_a_program_on_a_pipe_gets_each_commands_trace_before_the_next,
         test_expect_and_howto_for_the_state]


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
