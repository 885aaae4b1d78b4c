#!/usr/bin/env python3
"""Writes the manual page kbdsim(1) from what `kbdsim --help` and the
--help of each command it lists (chart, howto, keys ...) print, so that the page never
says other than the program.

    kbdsim_man.py --out kbdsim.1 -- KBDSIM [ARG...]

KBDSIM [ARG...] is the command that runs kbdsim (with an emulator before it
when the build is for another machine). The help's layout is read loosely: the
first lines up to "Usage:" are the name line, the usage lines the synopsis, a
"Title:" line followed by indented two-column lines a list of terms, other
indented lines stay as they are, and everything else is running text. The
"Examples:" and "Files:" lists of the main help become sections of their own,
after the commands'.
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
                    # \fB, not .B: the macro would take quotes as its own.
                    out += ['.TP', '\\fB' + roff(columns.group(1)) + '\\fR', roff(columns.group(2))]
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


# The titled lists of the main help that are sections of their own.
OWN_SECTIONS = ['Examples:', 'Files:']


def take_sections(lines):
    """(the lines without the OWN_SECTIONS blocks, {title: the block's lines})."""
    kept, taken = [], {}
    for block in paragraphs(lines):
        if block[0].strip() in OWN_SECTIONS:
            taken[block[0].strip()] = block[1:]
        else:
            kept += block + ['']
    return kept, taken


def command_section(name, help_lines):
    description, usage, rest = split_help(help_lines)
    out = ['.SH ' + name, '.nf'] + [roff(u) for u in usage] + ['.fi', '.PP']
    return out + [roff(l.strip()) for l in description] + body(rest)


def page(main_help, commands):
    description, usage, rest = split_help(main_help)
    rest, sections = take_sections(rest)
    summary = ' '.join(l.strip() for l in description)
    summary = re.sub(r'^kbdsim:\s*', '', summary)
    out = ['.\\" Made by tools/kbdsim_man.py from kbdsim --help; edit the help, not this file.',
           '.TH KBDSIM 1 "" "kbd" "User Commands"',
           '.SH NAME', 'kbdsim \\- ' + roff(summary),
           '.SH SYNOPSIS', '.nf'] + [roff(u) for u in usage] + ['.fi',
           '.SH DESCRIPTION'] + body(rest)
    for name, help_lines in commands:
        out += command_section(name, help_lines)
    for title in OWN_SECTIONS:
        if title in sections:
            out += ['.SH ' + title[:-1].upper()] + body(sections[title])
    out += ['.SH SEE ALSO',
            'trace\\-format.md and trace.schema.json, installed with the documentation:',
            "every line of the JSON trace and its fields."]
    return '\n'.join(out) + '\n'


def subcommands(main_help):
    """The commands besides the scenario, as kbdsim --help lists them under
    "Subcommands:"."""
    names = []
    listing = False
    for line in main_help:
        if line.startswith('Subcommands:'):
            listing = True
        elif listing and line.startswith('  ') and line.strip():
            names.append(line.split()[0])
        elif listing:
            break
    return names


def main():
    ap = argparse.ArgumentParser(usage=__doc__)
    ap.add_argument('--out', required=True)
    ap.add_argument('kbdsim', nargs=argparse.REMAINDER)
    args = ap.parse_args()
    command = args.kbdsim[1:] if args.kbdsim[:1] == ['--'] else args.kbdsim
    if not command:
        ap.error('give the kbdsim command after --')
    main_help = help_of(command, '--help')
    commands = [('KBDSIM ' + name.upper(), help_of(command, name, '--help'))
                for name in subcommands(main_help)]
    text = page(main_help, commands)
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
