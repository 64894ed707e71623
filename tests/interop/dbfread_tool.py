"""Reads a DBF table with Python's dbfread (Debian's python3-dbfread) for the interop tests.

    python3 dbfread_tool.py FILE.dbf [ENCODING]

Prints tab-separated lines, in UTF-8: "mark" and the code page mark (decimal); "encoding" and
the one dbfread chose (from the mark unless ENCODING is given); "field", name, type and length
for each field; "row" and the values of each live row, then "deleted" and the values of each row
marked deleted, in table order, trailing blanks removed.
"""
import sys

import dbfread


def line(*values):
    text = '\t'.join(str(v) for v in values)
    if '\n' in text or text.count('\t') != len(values) - 1:
        raise ValueError('a value holds a tab or a line break: %r' % (values,))
    sys.stdout.write(text + '\n')


def value(v):
    return '' if v is None else str(v).rstrip(' ')


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit('usage: dbfread_tool.py FILE.dbf [ENCODING]')
    options = {'char_decode_errors': 'strict'}
    if len(sys.argv) == 3:
        options['encoding'] = sys.argv[2]
    table = dbfread.DBF(sys.argv[1], **options)
    line('mark', table.header.language_driver)
    line('encoding', table.encoding)
    for f in table.fields:
        line('field', f.name, f.type, f.length)
    for kind, records in (('row', table), ('deleted', table.deleted)):
        for r in records:
            line(kind, *(value(r[n]) for n in table.field_names))


if __name__ == '__main__':
    sys.stdout.reconfigure(encoding='utf-8')
    try:
        main()
    except Exception as e:  # every failure ends in one line on stderr and status 1
        sys.exit('dbfread_tool: %s: %s' % (type(e).__name__, e))
