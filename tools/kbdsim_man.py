#!/usr/bin/env python3
"""Writes the manual page kbdsim(1) from what `kbdsim --help`,
`kbdsim chart --help` and `kbdsim check --help` print, so that the page never
says other than the program.

    kbdsim_man.py --out kbdsim.1 -- KBDSIM [ARG...]

KBDSIM [ARG...] is the command that runs kbdsim (with an emulator before it
when the build is for another machine). The help's layout is read loosely: the
first lines up to "Usage:" are the name line, the usage lines the synopsis, a
"Title:" line followed by indented two-column lines a list of terms, other
indented lines stay as they are, and everything else is running text.
"""
import argparse
import re
import subprocess
import sys

COLUMNS = re.compile(r'^  (\S.*?)\s{2,}(\S.*)$')  # "  term        what it does"
CONTINUATION = re.compile(r'^\s{8,}(\S.*)$')         # a description's next line
LABEL = re.compile(r'^([A-Z][\w -]{2,30}): (.*)$')     # "Live session: with no SCRIPT ..."


def roff(text):
    """Text safe in a roff line: backslashes and minus signs escaped, and no
    control character at the start."""
    text = text.replace('\\', '\\e').replace('-', '\\-')
    return '\\&' + text if text.startswith(('.', "'")) else text


def help_of(command, *args):
    p = subprocess.run(command + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if p.returncode != 0:
        sys.exit('kbdsim_man.py: %s --help failed (%d): %s'
                 % (' '.join(command + list(args)), p.returncode, p.stderr.decode(errors='replace')))
    return p.stdout.decode('utf-8').splitlines()


def split_help(lines):
    """(description lines, usage lines, body lines)."""
    usage_at = next((i for i, l in enumerate(lines) if l.startswith('Usage:')), len(lines))
    usage_end = usage_at + 1
    while usage_end < len(lines) and lines[usage_end].startswith(' ') and lines[usage_end].strip():
        usage_end += 1
    usage = [lines[usage_at][len('Usage:'):].strip()] if usage_at < len(lines) else []
    usage += [l.strip() for l in lines[usage_at + 1:usage_end]]
    return lines[:usage_at], usage, lines[usage_end:]


def paragraphs(lines):
    block = []
    for line in lines + ['']:
        if line.strip():
            block.append(line)
        elif block:
            yield block
            block = []


def body(lines):
    """The roff of the help's body: lists of terms, preformatted blocks, text."""
    out = []
    for block in paragraphs(lines):
        title = None
        if not block[0].startswith(' ') and block[0].rstrip().endswith(':') and len(block) > 1:
            title, block = block[0].strip(), block[1:]
        if title and re.fullmatch(r'[A-Z][a-z]+:', title):  # "Options:", "Positionals:"
            out.append('.SS ' + roff(title[:-1]))
        elif title:
            out += ['.PP', roff(title)]
        if all(l.startswith(' ') for l in block) and COLUMNS.match(block[0]):
            for line in block:
                columns, more = COLUMNS.match(line), CONTINUATION.match(line)
                if columns and not more:
                    out += ['.TP', '.B ' + roff(columns.group(1)), roff(columns.group(2))]
                else:
                    out.append(roff(line.strip()))
        elif all(l.startswith(' ') for l in block):
            out += ['.PP', '.nf'] + [roff(l) for l in block] + ['.fi']
        elif not title and LABEL.match(block[0]):  # "Exit status: 0 the scenario ..."
            label = LABEL.match(block[0])
            out += ['.SS ' + roff(label.group(1)), '.PP', roff(label.group(2))]
            out += [roff(l.strip()) for l in block[1:]]
        else:
            out += ['.PP'] + [roff(l.strip()) for l in block]
    return out


def section(name, help_text):
    """A command's own section: its usage lines, description and the rest."""
    description, usage, rest = split_help(help_text)
    out = ['.SH ' + name, '.nf'] + [roff(u) for u in usage] + ['.fi', '.PP']
    return out + [roff(l.strip()) for l in description] + body(rest)


def page(main_help, chart_help, check_help):
    description, usage, rest = split_help(main_help)
    summary = ' '.join(l.strip() for l in description)
    summary = re.sub(r'^kbdsim:\s*', '', summary)
    out = ['.\\" Made by tools/kbdsim_man.py from kbdsim --help; edit the help, not this file.',
           '.TH KBDSIM 1 "" "kbd" "User Commands"',
           '.SH NAME', 'kbdsim \\- ' + roff(summary),
           '.SH SYNOPSIS', '.nf'] + [roff(u) for u in usage] + ['.fi',
           '.SH DESCRIPTION'] + body(rest)
    chart_description, chart_usage, chart_rest = split_help(chart_help)
    out += ['.SH CHARTS', '.nf'] + [roff(u) for u in chart_usage] + ['.fi', '.PP']
    out += [roff(l.strip()) for l in chart_description] + body(chart_rest)
    out += section('CHECKING SCENARIOS', check_help)
    out += ['.SH SEE ALSO',
            'trace\\-format.md and trace.schema.json, installed with the documentation:',
            "every line of the JSON trace and its fields."]
    return '\n'.join(out) + '\n'


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument('--out', required=True)
    ap.add_argument('kbdsim', nargs=argparse.REMAINDER)
    args = ap.parse_args()
    command = args.kbdsim[1:] if args.kbdsim[:1] == ['--'] else args.kbdsim
    if not command:
        ap.error('give the kbdsim command after --')
    text = page(help_of(command, '--help'), help_of(command, 'chart', '--help'),
                help_of(command, 'check', '--help'))
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
