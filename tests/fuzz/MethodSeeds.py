#!/usr/bin/env python3
# Writes seeds for the fuzz targets of the methods current tools write: for each of
# Deflate64, bzip2, LZMA, xz and Zstandard a few sound entries made by 7z, xz and zstd,
# and for the AES reader the same entries under each key strength and vendor version.
# Usage: MethodSeeds.py corpus-folder   (needs 7z, xz and zstd on PATH)
import os, struct, subprocess, sys, tempfile, zipfile, zlib

def raw_entries(zip_path):
    """The packed bytes, flags and CRC of each entry, read from the local headers."""
    out = []
    with zipfile.ZipFile(zip_path) as z, open(zip_path, 'rb') as f:
        for info in z.infolist():
            f.seek(info.header_offset)
            head = f.read(30)
            name_len, extra_len = struct.unpack('<HH', head[26:30])
            f.seek(info.header_offset + 30 + name_len + extra_len)
            out.append((f.read(info.compress_size), info.flag_bits, info.CRC, info.file_size))
    return out

def contents():
    text = b''.join(b'line %d of a text that repeats itself now and then\n' % (i % 37) for i in range(400))
    noise = bytes((i * 2654435761 >> 13) & 0xFF for i in range(3000))
    return {'text.txt': text, 'small.txt': b'tiny', 'mixed.bin': text[:5000] + noise + text[:2000]}

def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)

def main(root):
    files = contents()
    packed = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in files.items():
            with open(os.path.join(tmp, name), 'wb') as f:
                f.write(data)
        for method in ('Deflate64', 'BZip2', 'LZMA', 'Deflate'):
            zip_path = os.path.join(tmp, method + '.zip')
            subprocess.run(['7z', 'a', '-tzip', '-mm=' + method, zip_path] + sorted(files),
                           cwd=tmp, check=True, stdout=subprocess.DEVNULL)
            packed[method] = raw_entries(zip_path)
        for tool, suffix in (('xz', '.xz'), ('zstd', '.zst')):
            packed[tool] = []
            for name in sorted(files):
                subprocess.run([tool, '-q', '-k', '-f', name], cwd=tmp, check=True)
                with open(os.path.join(tmp, name + suffix), 'rb') as f:
                    packed[tool].append((f.read(), 0, zlib.crc32(files[name]), len(files[name])))
    # First byte: the smaller output limit in units of 1500 bytes (its lowest bit is
    # LZMA's end-marker choice, which follows the entry's flag bit 1).
    for folder, method in (('Deflate64', 'Deflate64'), ('Bzip2', 'BZip2'), ('Lzma', 'LZMA'),
                           ('Xz', 'xz'), ('Zstd', 'zstd')):
        for i, (data, flags, crc, size) in enumerate(packed[method]):
            marker = 1 if (flags & 2) else 0
            write(os.path.join(root, folder), 'sound%d' % i, bytes([0xFE | marker]) + data)
            write(os.path.join(root, folder), 'cut%d' % i, bytes([0x02 | marker]) + data)
    # AES: options byte (strength, AE-1, method under the encryption), size / 64, CRC, salt, data.
    inner = {0: None, 1: 'Deflate', 2: 'Deflate64', 3: 'BZip2', 4: 'LZMA', 5: 'zstd', 6: 'xz'}
    salt = {1: 8, 2: 12, 3: 16}
    for code, method in inner.items():
        for strength in (1, 2, 3):
            for ae1 in (0, 4):
                name = sorted(files)[2]
                if method is None:
                    data, crc, size = files[name], zlib.crc32(files[name]), len(files[name])
                else:
                    data, _, crc, size = packed[method][2]
                options = strength | ae1 | code << 3
                seed = bytes([options, min(size // 64, 255)]) + struct.pack('<I', crc)
                seed += bytes(range(7, 7 + salt[strength])) + data
                write(os.path.join(root, 'AesReader'), 'm%d-s%d-ae%d' % (code, strength, 1 if ae1 else 2), seed)

if __name__ == '__main__':
    main(sys.argv[1])
