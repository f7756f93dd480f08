#!/usr/bin/env python3
# Writes archives whose directory is damaged in one way each, made with Python's zipfile
# and then edited byte by byte, together with the archives of other tools' layouts the
# reader must take as they are (a descriptor flag with no descriptor, an encrypted
# directory, folders marked by their attribute alone) and archives with hostile names.
#
# Usage: DamagedDirectories.py FOLDER            one NAME.zip per case
#        DamagedDirectories.py --seeds CORPUS    the same archives as seeds of the
#                                                directory and extraction fuzz targets
#
# Entries are stored (not deflated) and dated 2024-01-01, so every offset, and with it
# every number the reader reports, is the same on every machine.
import io, os, struct, sys, zipfile, zlib

DATE = (2024, 1, 1, 0, 0, 0)
FOUR = [('a.txt', b'alpha ' * 20), ('b.txt', b'bravo ' * 10), ('c/d.txt', b'delta'), ('e.txt', b'echo ' * 30)]


def build(entries, comment=b'', method=zipfile.ZIP_STORED, extras=None, comments=None, system=3, attrs=None):
    out = io.BytesIO()
    with zipfile.ZipFile(out, 'w', method) as z:
        for i, (name, data) in enumerate(entries):
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = method
            info.create_system = system
            info.external_attr = attrs[i] if attrs else (0o100644 << 16)
            if extras and name in extras:
                info.extra = extras[name]
            if comments and name in comments:
                info.comment = comments[name]
            z.writestr(info, data)
        z.comment = comment
    return bytearray(out.getvalue())


def end_record(z):
    return z.rfind(b'PK\x05\x06')


def central(z):
    return struct.unpack_from('<I', z, end_record(z) + 16)[0]


def central_headers(z):
    """Positions of the central headers, in order."""
    at, found = central(z), []
    for _ in range(struct.unpack_from('<H', z, end_record(z) + 10)[0]):
        found.append(at)
        n, m, k = struct.unpack_from('<HHH', z, at + 28)
        at += 46 + n + m + k
    return found


def local_headers(z):
    return [struct.unpack_from('<I', z, c + 42)[0] for c in central_headers(z)]


def zip64_end(z, entries=None, size=None, offset=None):
    """z with a Zip64 end record and locator put before its end record; the record's
    values are the classic ones unless given."""
    e = end_record(z)
    count, csize, coffset = struct.unpack_from('<HII', z, e + 10)
    record = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0,
                         count if entries is None else entries, count if entries is None else entries,
                         csize if size is None else size, coffset if offset is None else offset)
    locator = struct.pack('<IIQI', 0x07064b50, 0, e, 1)
    return z[:e] + record + locator + z[e:]


def cases():
    good = build(FOUR)
    e, cd = end_record(good), central(good)
    heads, locs = central_headers(good), local_headers(good)
    out = {'sound': good}

    z = bytearray(good); struct.pack_into('<HH', z, e + 8, 8, 8); out['count-high'] = z
    z = bytearray(good); struct.pack_into('<HH', z, e + 8, 2, 2); out['count-low'] = z
    # The Zip64 record's count is absurd (about 9.2e18); the classic values are whole.
    out['zip64-count-absurd'] = zip64_end(good, entries=1 << 63)
    # A sound Zip64 record whose count the classic record contradicts.
    z = zip64_end(good)
    struct.pack_into('<HH', z, end_record(z) + 8, 3, 3)
    out['zip64-disagrees'] = z
    z = bytearray(good); struct.pack_into('<I', z, e + 16, cd - 5); out['offset-off'] = z
    z = bytearray(good); struct.pack_into('<I', z, e + 12, e - cd + 7); out['size-off'] = z
    z = bytearray(good); z[heads[1] + 2] = 0x41; out['central-signature'] = z
    z = bytearray(good); z[locs[1] + 3] = 0x41; out['local-signature'] = z

    # The last entry's comment is said to be 10 bytes longer than it is / 4 shorter.
    commented = build(FOUR, comments={'e.txt': b'the last one'})
    last = central_headers(commented)[3]
    z = bytearray(commented); struct.pack_into('<H', z, last + 32, 12 + 10); out['comment-overrun'] = z
    z = bytearray(commented); struct.pack_into('<H', z, last + 32, 12 - 4); out['comment-leftover'] = z

    # Extra fields: a block longer than the field, two bytes after the last block, and
    # a central extra length with no extra field behind it.
    out['extra-overrun'] = build(FOUR, extras={'a.txt': struct.pack('<HH', 0x1234, 8) + b'abcd'})
    out['extra-leftover'] = build(FOUR, extras={'a.txt': struct.pack('<HH', 0x1234, 2) + b'ab' + b'\0\0'})
    z = bytearray(good); struct.pack_into('<H', z, heads[0] + 30, 20); out['extra-not-there'] = z

    # Local headers that disagree with their central headers.
    z = bytearray(good); struct.pack_into('<I', z, locs[0] + 14, 0x12345678); out['local-crc'] = z
    z = bytearray(good); z[locs[1] + 30] = ord('x'); out['local-name'] = z
    z = bytearray(good); struct.pack_into('<H', z, locs[2] + 8, 8); out['local-method'] = z
    z = bytearray(good); struct.pack_into('<I', z, locs[3] + 22, 7); out['local-size'] = z

    # Eight entries; the bytes from the fifth local header to the third central header
    # are cut out: the end record declares 8, six central headers survive, four
    # entries can be found.
    eight = build([('f%d.txt' % i, (b'file %d ' % i) * 8) for i in range(1, 9)])
    l8, h8 = local_headers(eight), central_headers(eight)
    out['cut'] = eight[:l8[4]] + eight[h8[2]:]

    # A scan that meets a local header without a name, whose packed size is larger
    # than the file: the central directory's first signature is damaged.
    one = build([('a.txt', b'alpha ' * 20)])
    c1 = central(one)
    fake = struct.pack('<IHHHIIIIHH', 0x04034b50, 20, 0, 0, 0, 0, 125000, 65536, 0, 0)
    z = one[:c1] + fake + one[c1:]
    struct.pack_into('<I', z, end_record(z) + 16, c1 + len(fake))
    z[c1 + len(fake) + 1] = 0x41
    out['nameless'] = z
    # An entry whose packed size cannot fit in the file.
    z = bytearray(good); struct.pack_into('<I', z, heads[3] + 20, 100000); out['impossible-size'] = z

    # A deflated entry whose stream starts with the reserved block type.
    deflated = build([('a.txt', b'alpha ' * 20), ('b.txt', b'bravo ' * 10)], method=zipfile.ZIP_DEFLATED)
    first = local_headers(deflated)[1]
    n, m = struct.unpack_from('<HH', deflated, first + 26)
    z = bytearray(deflated); z[first + 30 + n + m] = 0x07; out['invalid-deflate'] = z
    return out


def peer_layouts():
    out = {}
    # The central header sets the data descriptor flag, the local header does not, and
    # no descriptor follows the data: the next entry starts right after it.
    z = build(FOUR[:2])
    struct.pack_into('<H', z, central_headers(z)[0] + 8, 0x0008)
    out['descriptor-flag-only'] = z

    # Strong encryption with an encrypted central directory: the local headers' values
    # are masked (names "1", "2", sizes 0, flag bit 13), and the directory starts with
    # the archive extra data record.
    body = b''
    for i, data in enumerate([b'\x11' * 40, b'\x22' * 24]):
        name = str(i + 1).encode()
        body += struct.pack('<IHHHIIIIHH', 0x04034b50, 62, 0x2041, 0, 0, 0, len(data), 0, len(name), 0) + name + data
    directory = struct.pack('<II', 0x08064b50, 16) + b'\x5a' * 16 + b'\xa5' * 64
    out['encrypted-directory'] = body + directory + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(directory),
                                                                   len(body), 0)

    # MS-DOS tools stored folders as entries with the directory attribute and no "/".
    out['dos-folders'] = build([('DOCS', b''), ('DOCS/README.TXT', b'read me\r\n')], system=0, attrs=[0x10, 0x20])
    return out


NAMES = ['red\x1b[31mtext.txt', 'new\nline.txt', 'gnp\u202eexe.png', 'del\x7f.txt', 'next\u0085line.txt',
         'tab\there.txt', 'iso\u2066late.txt', 'plain.txt']


def hostile_names():
    return {'names': build([(name, name.encode()) for name in NAMES],
                           comment='archive\x1b]0;title\x07 comment\nsecond line'.encode())}


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def main(args):
    every = {**cases(), **peer_layouts(), **hostile_names()}
    if args[:1] == ['--seeds'] and len(args) == 2:
        # Settings byte 0: no password, no part files, the physical order.
        for name, data in every.items():
            for target in ('ReadDirectory', 'Extract'):
                write(os.path.join(args[1], target), 'directory-' + name, b'\0' + bytes(data))
        return 0
    if len(args) != 1:
        sys.stderr.write('usage: DamagedDirectories.py FOLDER | --seeds CORPUS\n')
        return 2
    for name, data in every.items():
        write(args[0], name + '.zip', bytes(data))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
