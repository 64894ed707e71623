"""tools/check-exe against damaged copies of a good program: each damage is found and named.

    python3 check_exe_test.py CHECK_EXE GOOD.exe NO_VERSION.exe CONSOLE.exe

GOOD.exe is the tree's own program, 32-bit (PE32) or 64-bit (PE32+); the damages that apply to
the other kind only are shown not to be faults in this one. CONSOLE.exe is a good console
program (tarvik-passwd.exe): its manifest is checked as well, its resolution is not.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CHECK_EXE, GOOD, NO_VERSION, CONSOLE = sys.argv[1:5]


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


def is_wide(data):
    return struct.unpack_from('<H', data, pe_offset(data) + 24)[0] == 0x20B


def set_machine(machine):
    def damage(data):
        struct.pack_into('<H', data, pe_offset(data) + 4, machine)
    return damage


def set_version_field(index, value):
    """index 0, 1: the OS version's major and minor; 4, 5: the subsystem's."""
    def damage(data):
        struct.pack_into('<H', data, pe_offset(data) + 24 + 40 + 2 * index, value)
    return damage


def rename_import(old, new):
    """Every copy of the imported name old becomes new (no longer than old)."""
    assert len(new) <= len(old)

    def damage(data):
        needle = old + b'\0'
        assert bytes(data).find(needle) >= 0, 'the good program should import ' + old.decode()
        data[:] = bytes(data).replace(needle, new.ljust(len(needle), b'\0'))
    return damage


def import_foreign_dll(data):
    name = b'USER32.dll'
    at = bytes(data).find(name)
    assert at >= 0, 'the good program should import USER32.dll'
    data[at:at + len(name)] = b'LIBFOO.dll'


def misspell(name, wrong):
    """Misspells an element of the manifest in place: it stays well-formed and as long."""
    assert len(name) == len(wrong), (name, wrong)

    def damage(data):
        assert bytes(data).find(name) >= 0, 'the good program should have %s' % name
        data[:] = bytes(data).replace(name, wrong)
    return damage


def retype_resources(kind, other):
    """The resource directory's entry of type id kind names type id other: the file then has
    none of that kind."""
    def damage(data):
        pe = pe_offset(data)
        magic, = struct.unpack_from('<H', data, pe + 24)
        sections, = struct.unpack_from('<H', data, pe + 6)
        optional_size, = struct.unpack_from('<H', data, pe + 20)
        dirs = pe + 24 + (96 if magic == 0x10B else 112)
        rva, _ = struct.unpack_from('<II', data, dirs + 8 * 2)
        table = pe + 24 + optional_size
        for i in range(sections):
            _, vsize, va, rsize, raw = struct.unpack_from('<8sIIII', data, table + 40 * i)
            if va <= rva < va + max(vsize, rsize):
                root = raw + rva - va
                break
        else:
            raise AssertionError('the good program should have resources')
        named, ids = struct.unpack_from('<HH', data, root + 12)
        for entry in range(named, named + ids):
            at = root + 16 + 8 * entry
            if struct.unpack_from('<I', data, at)[0] == kind:
                struct.pack_into('<I', data, at, other)
                return
        raise AssertionError('the good program should have a resource of type %d' % kind)
    return damage


class CheckExeTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='tarvik-check-exe-')
        with open(GOOD, 'rb') as f:
            self.good = f.read()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def damaged(self, damage, good=None):
        data = bytearray(self.good if good is None else good)
        damage(data)
        path = os.path.join(self.dir, 'damaged.exe')
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def test_the_good_programs_pass(self):
        self.assertEqual(run(GOOD), (0, ''))
        self.assertEqual(run(CONSOLE), (0, ''))

    def test_each_damage_is_found_and_named(self):
        wide = is_wide(self.good)
        lower_laa = '2 GB of address space, not 128 TB' if wide else \
            '2 GB of address space, not 4 GB'
        cases = [
            ('no ASLR', clear_dll_characteristic(0x0040), 'not marked DYNAMIC_BASE'),
            ('no NX', clear_dll_characteristic(0x0100), 'not marked NX_COMPAT'),
            ('relocations stripped', change_characteristics(set_bits=0x0001), 'has no relocations'),
            ('low address space', change_characteristics(clear_bits=0x0020),
             'not marked LARGE_ADDRESS_AWARE (%s)' % lower_laa),
            # The base of a 64-bit program drawn from the whole space; a 32-bit one has no other.
            ('no high-entropy ASLR', clear_dll_characteristic(0x0020),
             'a 64-bit file not marked HIGH_ENTROPY_VA' if wide else None),
            ('a foreign DLL', import_foreign_dll, 'imports LIBFOO.dll, which is not a system DLL'),
            ('no awareness of the resolution', misspell(b'dpiAware', b'dpiAwarX'),
             'without dpiAware true or a dpiAwareness naming PerMonitorV2'),
            ('aware of the system\'s resolution only', misspell(b'dpiAwareness', b'dpiAwarXness'),
             'without a dpiAwareness naming PerMonitorV2'),
            ('a system function outside the list', rename_import(b'GetTickCount64', b'Beep'),
             'imports Beep from KERNEL32.dll, which is not in the list of allowed system '
             'functions'),
            ('a system function of Windows 8', rename_import(b'GetTickCount64', b'CreateFile2'),
             'imports CreateFile2 from KERNEL32.dll, which first came in Windows 8 (6.2), newer '
             'than the oldest Windows the programs are for, Windows 7 (6.1)'),
            ('marked for Windows XP', set_version_field(0, 5),
             'says 5.1 in its OS version field, not Windows 7 (6.1)'),
            ('marked for Windows 8', set_version_field(5, 2),
             'says 6.2 in its subsystem version field, not Windows 7 (6.1)'),
            ('the other kind of program', set_machine(0x8664 if not wide else 0x014C),
             'is neither a 32-bit x86 (PE32) nor a 64-bit x64 (PE32+) program'),
            ('an ARM64 program', set_machine(0xAA64),
             'is neither a 32-bit x86 (PE32) nor a 64-bit x64 (PE32+) program'),
        ]
        self.assert_each_found(self.good, cases + self.manifest_cases(windowed=True))

    def test_each_damage_of_a_console_program_s_manifest_is_found(self):
        with open(CONSOLE, 'rb') as f:
            console = f.read()
        self.assert_each_found(console, self.manifest_cases(windowed=False) + [
            # A console program draws nothing: its resolution is none of the check's business.
            ('no awareness of the resolution', lambda data: None, None),
        ])

    @staticmethod
    def manifest_cases(windowed):
        no_manifest = 'is a program without an application manifest: it asks for no execution ' \
                      'level'
        return [
            ('no manifest', retype_resources(24, 0x7FF0), no_manifest),
            ('virtualised', misspell(b'requestedExecutionLevel', b'requestedExecutionLeveX'),
             'has an application manifest without a trustInfo requestedExecutionLevel, so a '
             '32-bit program runs virtualised'),
            ('trustInfo outside its name space',
             misspell(b'<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"',
                      b'<trustInfo xmlns="urn:schemas-microsoft-com:asm.vX"'),
             'has an application manifest without a trustInfo requestedExecutionLevel'),
            ('another execution level', misspell(b'"asInvoker"', b'"asInvokeX"'),
             'asks for the execution level asInvokeX, not asInvoker'),
            ('access to other programs\' windows', misspell(b'uiAccess="false"',
                                                          b'uiAccess="true" '),
             'asks for uiAccess true, not false'),
            ('not for Windows 10 and 11', misspell(b'8e0f7a12-', b'8e0f7a13-'),
             'compatibility names no supportedOS of Windows 10 and 11'),
            ('not for Windows 7 nor 8.1', lambda data: (
                misspell(b'35138b9a-', b'35138b9b-')(data),
                misspell(b'1f676c76-', b'1f676c77-')(data)),
             'compatibility names no supportedOS of Windows 7, Windows 8.1'),
            ('no compatibility at all', misspell(b'compatibility.v1', b'compatibility.vX'),
             'compatibility names no supportedOS of Windows 7, Windows 8, Windows 8.1, '
             'Windows 10 and 11'),
        ] + ([
            ('no manifest, windowed', retype_resources(24, 0x7FF0),
             'nor its awareness of the display\'s resolution'),
        ] if windowed else [])

    def assert_each_found(self, good, cases):
        for what, damage, message in cases:
            with self.subTest(what):
                status, said = run(self.damaged(damage, good))
                if message is None:
                    self.assertEqual((status, said), (0, ''))
                    continue
                self.assertEqual(status, 1, said)
                self.assertIn(message, said)
                self.assertEqual(len(said.strip().splitlines()), 1, said)

    def test_the_imports_are_listed_with_the_windows_they_need(self):
        p = subprocess.run([sys.executable, CHECK_EXE, '--imports', GOOD], capture_output=True,
                           text=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        rows = {tuple(line.split('\t')[1:]) for line in p.stdout.splitlines()}
        # The thread library's clock, of Vista, in every build.
        self.assertIn(('KERNEL32.dll', 'GetTickCount64', '6.0'), rows)
        path = self.damaged(rename_import(b'GetTickCount64', b'Beep'))
        p = subprocess.run([sys.executable, CHECK_EXE, '--imports', path], capture_output=True,
                           text=True)
        self.assertIn(path + '\tKERNEL32.dll\tBeep\t?', p.stdout.splitlines())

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
