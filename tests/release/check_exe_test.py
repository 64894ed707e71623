"""tools/check-exe against damaged copies of a good program: each damage is found and named.

    python3 check_exe_test.py CHECK_EXE GOOD.exe NO_VERSION.exe
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CHECK_EXE, GOOD, NO_VERSION = sys.argv[1:4]


def run(*args):
    p = subprocess.run([sys.executable, CHECK_EXE, *args], capture_output=True, text=True)
    return p.returncode, p.stderr


def pe_offset(data):
    return struct.unpack_from('<I', data, 0x3C)[0]


def clear_dll_characteristic(bit):
    def damage(data):
        at = pe_offset(data) + 24 + 70
        value = struct.unpack_from('<H', data, at)[0]
        struct.pack_into('<H', data, at, value & ~bit)
    return damage


def change_characteristics(set_bits=0, clear_bits=0):
    def damage(data):
        at = pe_offset(data) + 22
        value = struct.unpack_from('<H', data, at)[0]
        struct.pack_into('<H', data, at, (value | set_bits) & ~clear_bits)
    return damage


def import_foreign_dll(data):
    name = b'USER32.dll'
    at = bytes(data).find(name)
    assert at >= 0, 'the good program should import USER32.dll'
    data[at:at + len(name)] = b'LIBFOO.dll'


class CheckExeTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='tarvik-check-exe-')
        with open(GOOD, 'rb') as f:
            self.good = f.read()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def damaged(self, damage):
        data = bytearray(self.good)
        damage(data)
        path = os.path.join(self.dir, 'damaged.exe')
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def test_the_good_program_passes(self):
        self.assertEqual(run(GOOD), (0, ''))

    def test_each_damage_is_found_and_named(self):
        cases = [
            ('no ASLR', clear_dll_characteristic(0x0040), 'not marked DYNAMIC_BASE'),
            ('no NX', clear_dll_characteristic(0x0100), 'not marked NX_COMPAT'),
            ('relocations stripped', change_characteristics(set_bits=0x0001), 'has no relocations'),
            ('2 GB of address space', change_characteristics(clear_bits=0x0020),
             'not marked LARGE_ADDRESS_AWARE'),
            ('a foreign DLL', import_foreign_dll, 'imports LIBFOO.dll, which is not a system DLL'),
        ]
        for what, damage, message in cases:
            with self.subTest(what):
                status, said = run(self.damaged(damage))
                self.assertEqual(status, 1, said)
                self.assertIn(message, said)
                self.assertEqual(len(said.strip().splitlines()), 1, said)

    def test_a_program_without_a_version_resource_fails(self):
        status, said = run(NO_VERSION)
        self.assertEqual(status, 1)
        self.assertIn('has no version resource', said)
        status, said = run('--version', NO_VERSION)
        self.assertEqual(status, 1)
        self.assertIn('no file version', said)

    def test_the_version_is_the_resource_s(self):
        p = subprocess.run([sys.executable, CHECK_EXE, '--version', GOOD], capture_output=True,
                           text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertRegex(p.stdout.strip(), r'^\d+\.\d+\.\d+\.\d+$')

    def test_a_file_that_is_not_a_program_is_refused(self):
        path = os.path.join(self.dir, 'text.exe')
        with open(path, 'wb') as f:
            f.write(b'MZ' + b'\0' * 100)
        status, said = run(path)
        self.assertEqual(status, 2)
        self.assertIn('not a readable PE file', said)


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0]])
