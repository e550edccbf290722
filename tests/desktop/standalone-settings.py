#!/usr/bin/env python3
"""Writes the standalone program's settings file with a given processor state, so a test or a
benchmark can start the program with chosen editor settings in a fresh user folder.

Usage: standalone-settings.py <settings file> '<Settings parameterArtEnabled="0"/>'

The framework's standalone wrapper restores the processor's state from "filterState" in that file:
the processor's binary XML block (a magic number, the size, the XML text with its final zero) in the
framework's own base-64 form ("<size>.<characters>", six bits per character, taken low first). A
state that holds only the given elements leaves every parameter at its default."""
import struct
import sys

path, inner = sys.argv[1], sys.argv[2]
xml = ('<?xml version="1.0" encoding="UTF-8"?>\n<Parameters>%s</Parameters>' % inner).encode() + b'\0'
block = struct.pack('<II', 0x21324356, len(xml)) + xml
table = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'
bits = int.from_bytes(block, 'little')
chars = ''.join(table[(bits >> (6 * i)) & 63] for i in range((len(block) * 8 + 5) // 6))
with open(path, 'w') as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
            '  <VALUE name="filterState" val="%d.%s"/>\n</PROPERTIES>\n' % (len(block), chars))
