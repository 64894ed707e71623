"""Reads a DBF table's stored bytes with Python's dbfread (Debian's python3-dbfread, raw=True).

    python3 dbfread_raw_tool.py FILE.dbf

Prints tab-separated lines of hexadecimal bytes, so that any byte travels: "field", the name,
the type and the length (decimal) of each field; "row" and each field's bytes for each live row,
then "deleted" and the same for each row marked deleted, in table order. A field that holds no
bytes prints "-". dbfread reads rows up to the end mark or the end of the file, whatever the
header's count says.
"""
import sys

import dbfread


def hexed(data):
    return data.hex() if data else '-'


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: dbfread_raw_tool.py FILE.dbf')
    # latin-1 gives every byte of a field name as one character, so it goes back to its byte.
    # Rows as lists of (name, bytes): two fields may have one name.
    table = dbfread.DBF(sys.argv[1], raw=True, encoding='latin-1', recfactory=list)
    out = []
    for f in table.fields:
        out.append('field\t%s\t%s\t%d' % (hexed(f.name.encode('latin-1')), f.type, f.length))
    for kind, records in (('row', table), ('deleted', table.deleted)):
        for r in records:
            out.append('\t'.join([kind] + [hexed(value) for _, value in r]))
    sys.stdout.write(''.join(line + '\n' for line in out))


if __name__ == '__main__':
    try:
        main()
    except Exception as e:  # every failure ends in one line on stderr and status 1
        sys.exit('dbfread_raw_tool: %s: %s' % (type(e).__name__, e))
