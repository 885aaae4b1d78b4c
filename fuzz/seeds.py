#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/corpus/.

The targets read their input through libFuzzer's FuzzedDataProvider: byte
runs from the front, numbers from the back, most significant byte first. An
Input below records the steps of one seed in the targets' own terms and lays
the bytes out that way. Inputs the fuzzers found are kept in the same folders
under names of their own; this script leaves them alone.

    python3 fuzz/seeds.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


class Input:
    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order consumed

    def number(self, lo, hi, value, bits=32):
        """A ConsumeIntegralInRange(lo, hi) of a type of the given width."""
        span = hi - lo
        assert lo <= value <= hi
        count, offset = 0, 0
        while offset < bits and (span >> offset) > 0:
            offset += 8
            count += 1
        x = value - lo
        self.back += x.to_bytes(count, "big") if count else b""
        return self

    def boolean(self, value):
        return self.number(0, 255, 1 if value else 0, 8)

    def any32(self, value):  # ConsumeIntegral<std::uint32_t>()
        return self.number(0, 2**32 - 1, value)

    def int32(self, value):  # ConsumeIntegral<std::int32_t>()
        return self.number(-(2**31), 2**31 - 1, value)

    def any16(self, value):
        return self.number(0, 2**16 - 1, value & 0xFFFF, 16)

    def any8(self, value):
        return self.number(0, 255, value & 0xFF, 8)

    def run(self, data):  # ConsumeBytes(n), n already given
        self.front += bytes(data)
        return self

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


# ---------------------------------------------------------------- handheld

class Handheld(Input):
    def op(self, n):
        return self.number(0, 11, n, 32)

    def batch(self, codes):  # codes as one batch, with the interrupt
        return self.op(0).number(0, 40, len(codes), 64).run(codes)

    def queue(self, codes):  # codes waiting, no interrupt
        return self.op(1).number(1, 40, len(codes), 64).run(codes)

    def interrupt(self):
        return self.op(2)

    def tap(self, key):
        return self.op(3).number(0, 127, key, 8)

    def wait(self, ms):
        return self.op(4).number(0, 2000, ms, 64)

    def power(self, off):
        return self.op(5).boolean(off)

    def spi_fail(self, n):
        return self.op(7).number(0, 3, n)

    def link(self, which, on, *values):
        """A fault of the controller link: 0 busy stuck, 1 busy stuck after
        values[0] bytes, 2 clock stopped, 3 the values[0]-th byte lost, 4
        transmit FIFO full, 5 receive noise; 6 leaves the bytes values[0]
        in the receive FIFO (on is ignored)."""
        self.op(8).number(0, 6, which)
        if which == 6:
            return self.number(0, 40, len(values[0]), 64).run(values[0])
        self.number(0, 7, 0 if on else 1)  # a stall is on one time in eight
        if on and which == 1:
            self.number(0, 20, values[0])
        elif on and which == 3:
            self.number(1, 20, values[0])
        return self

    def busy_stuck(self, stuck):
        return self.link(0, stuck)

    def announce(self, count):
        return self.op(9).number(-1, 255, count)

    def setmode(self, delay, rate):
        return self.op(10).int32(delay).number(-2, 40, rate)

    def device(self, which, *values):
        self.op(11).number(0, 10, which)
        if which == 0:
            self.boolean(values[0])  # utility driver present
        elif which == 1:
            self.number(0, 5, values[0])  # display power state
        elif which == 2:
            self.boolean(values[0])  # display escapes fail
        elif which == 3:
            self.number(0, 2, values[0])  # remote-access connections
        elif which == 4:
            self.boolean(values[0])  # "QZUTIL" present
        elif which == 5:
            self.boolean(values[0] == 0)  # chord window handle
            if values[0] != 0:
                self.any32(values[0])
        elif which == 6:
            self.any16(values[0])  # keyboard setting word
        elif which == 7:
            self.number(1, 2, values[0]).int32(values[1])  # display setting 1 or 2
        elif which == 8:
            self.number(0, 2, values[0])  # letter switch value
        elif which == 10:
            self.boolean(values[0])  # characters asked for
        return self  # 9: letter switch value deleted


def handheld_seeds():
    a, shift, alt, ctrl, lock, util = 49, 83, 101, 114, 120, 127
    return {
        "tap_a": Handheld().tap(a),
        "press_and_release_in_one_batch": Handheld().batch([a, a | 0x80]),
        "hold_and_repeat": Handheld().batch([a]).wait(1200).batch([a | 0x80]),
        "empty_interrupt_during_delay": Handheld().batch([a]).wait(200).interrupt().wait(400)
        .batch([a | 0x80]),
        "forty_codes": Handheld().batch(list(range(1, 41))),
        "power_during_repeat": Handheld().batch([a]).wait(600).power(True).wait(600)
        .power(False).batch([a | 0x80]),
        "power_on_collects_codes": Handheld().queue([5, 0xFF, 0x85]).power(False).interrupt(),
        "power_on_twice": Handheld().queue([a]).power(False).queue([a | 0x80]).power(False)
        .interrupt(),
        "announces_more_than_held": Handheld().announce(200).queue([a, a | 0x80, 0x7F])
        .power(False).interrupt(),
        "announces_more_than_fit": Handheld().queue(list(range(1, 30))).announce(29)
        .power(False).interrupt().interrupt(),
        "busy_line_stuck": Handheld().busy_stuck(True).queue([a]).power(False)
        .busy_stuck(False).interrupt(),
        "spi_failures": Handheld().spi_fail(2).batch([a]).interrupt().interrupt()
        .batch([a | 0x80]),
        "repeat_off_and_fastest": Handheld().setmode(250, 0).batch([a]).wait(1000)
        .setmode(100, 35).wait(1000).batch([a | 0x80]),
        "caps_lock_from_shifts": Handheld().batch([shift]).batch([92]).wait(700)
        .batch([92 | 0x80, shift | 0x80]),
        "altgr_lock_and_overlay": Handheld().tap(lock).tap(58).batch([lock]).batch([ctrl])
        .batch([ctrl | 0x80, lock | 0x80]).tap(55),
        "display_hot_key_repeats": Handheld().device(1, 3).batch([alt]).batch([72]).wait(900)
        .batch([72 | 0x80, alt | 0x80]),
        "utility_and_chord_keys": Handheld().device(3, 1).device(4, True).device(5, 0x4321)
        .tap(util).device(3, 0).device(0, False).tap(util).tap(2).tap(15),
        "alt_arrow_substitution": Handheld().batch([alt, alt]).batch([107]).wait(700)
        .batch([alt | 0x80]).batch([107 | 0x80]),
        "busy_line_sticks_mid_frame": Handheld().link(1, True, 3).queue([a, 5, 6])
        .power(False).interrupt(),
        "clock_stopped": Handheld().link(2, True).queue([a]).power(False).link(2, False)
        .interrupt(),
        "byte_lost": Handheld().link(3, True, 4).queue([a, 5, 6]).power(False).interrupt()
        .interrupt(),
        "transmit_fifo_full": Handheld().link(4, True).queue([a]).power(False).interrupt(),
        "receive_noise": Handheld().link(5, True).queue([a]).power(False).interrupt(),
        "stale_bytes": Handheld().link(6, False, [0x3C, 0x90, 0xFF]).queue([a, a | 0x80])
        .power(False).interrupt(),
        "letter_switch_typed": Handheld().device(10, True).device(8, 1).tap(58).device(9)
        .tap(58).device(7, 1, -3),
    }


# ---------------------------------------------------------------- exports

class Exports(Input):
    def op(self, n):
        return self.number(0, 7, n)

    def get_info(self, id_, null=False):
        self.op(0).any32(0)
        self.number(0, 4, 0).number(0, 2, id_)  # one of the known ids
        return self.number(0, 7, 0 if null else 1)

    def set_mode(self, delay, rate, null=False, id_=1):
        self.op(1).any32(0)
        if id_ == 1:
            self.boolean(True)
        else:
            self.boolean(False).number(0, 4, 3).number(-1, 3, id_)
        self.number(0, 7, 0 if null else 1)
        self.boolean(False).int32(delay)
        return self.boolean(False).int32(rate)

    def initialize(self):
        return self.op(2)

    def power(self, value):
        return self.op(3).int32(value)

    def init_states(self, null_state=False, null_info=False):
        self.op(4).any32(0)
        return self.number(0, 5, 0 if null_state else 1).number(0, 5, 0 if null_info else 1)

    def to_unicode(self, vkey, event, size=2, nulls=0):
        self.op(5).boolean(True).any8(vkey)
        events = {0x80: 0, 0: 1, 0xC0: 2}
        self.boolean(True).number(0, 2, events[event], 64)
        if size == 2:
            self.number(0, 3, 0)
        else:
            self.number(0, 3, 2).number(0, 4, size)
        if nulls:
            return self.boolean(True).any8(nulls)
        return self.boolean(False)

    def scribble_info(self, data):
        return self.op(6).boolean(True).run(data)


def exports_seeds():
    down, up, again = 0x80, 0, 0xC0
    info_past_its_keys = bytes([1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0]) + bytes(20)
    return {
        "get_info_each_id": Exports().get_info(0).get_info(1).get_info(2).get_info(1, null=True),
        "set_mode_clamps": Exports().set_mode(2000, 31).get_info(1).set_mode(-5, 1)
        .set_mode(600, 0).set_mode(0, 0, null=True).set_mode(500, 20, id_=2),
        "start_without_callback": Exports().initialize().power(1).power(0),
        "init_states": Exports().init_states().init_states(null_info=True)
        .init_states(null_state=True),
        "typing": Exports().init_states().to_unicode(0xA0, down).to_unicode(0x41, down)
        .to_unicode(0x41, up).to_unicode(0xA0, up),
        "dead_key_and_letter": Exports().to_unicode(0xDB, down).to_unicode(0xDB, up)
        .to_unicode(0x45, down).to_unicode(0x45, up),
        "alt_number": Exports().to_unicode(0xA4, down).to_unicode(0x36, down)
        .to_unicode(0x36, up).to_unicode(0x35, down).to_unicode(0x35, again)
        .to_unicode(0xA4, up),
        "bad_arguments": Exports().to_unicode(0x41, down, size=1).to_unicode(0x41, down, size=3)
        .to_unicode(0x41, down, nulls=0x02).to_unicode(0x41, down, nulls=0x04)
        .to_unicode(0x41, down, nulls=0x08).to_unicode(0x41, down, nulls=0x10)
        .to_unicode(0x41, down, nulls=0x01).to_unicode(0x41, down, nulls=0x11),
        "info_block_past_its_keys": Exports().scribble_info(info_past_its_keys)
        .to_unicode(0x31, down).to_unicode(0x32, down).to_unicode(0xA4, up),
        "reset_key": Exports().to_unicode(0x14, down).to_unicode(0xA2, down)
        .to_unicode(0x83, down).to_unicode(0x83, up),
    }


class Text:
    """A seed of the script fuzzer: scenario text as it stands. Its first
    line starts the long line the fuzzer makes, the rest is repeated after
    it."""

    def __init__(self, text):
        self.text = text

    def bytes(self):
        return self.text.encode("utf-8")


def script_seeds():
    return {
        "tap_labels": Text("tap\na ö ´ lshift VK_OEM_3 17 "),
        "press_release": Text("press\nlshift rshift "),
        "codes": Text("codes\n0x31 177 "),
        "type_plain": Text("type\nSmörgåsbord é € Ø "),
        "type_quoted": Text('type "\nab\\t\\x01\\u{E9}\\"'),
        "expect_typed": Text('expect typed "\nÅsa '),
        "expect_mode": Text("expect keystate capslock on\nx"),
        "expect_trace": Text("expect trace full\nkey char spi "),
        "trace_line": Text("|\n      0 ms  key 49 a  press    \"a\"  "),
        "set_lines": Text("set\nletterswitch 1 spi fail 2 "),
        "tounicode": Text("tounicode 0x41 0x80\nsize 3 nostate "),
        "comment": Text("wait 5\n# a comment # "),
        "bad_word": Text("tapp\nxyz "),
        "howto": Text("howto\nabc é "),
    }


def write(folder, seeds):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    for name, seed in seeds.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(seed.bytes())


if __name__ == "__main__":
    write("handheld", handheld_seeds())
    write("exports", exports_seeds())
    write("script", script_seeds())
