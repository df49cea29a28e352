"""The simulated library as a host's Python test drives it, through ctypes.

Usage: sim_ctypes_test.py PATH/TO/libzflit_sim.so
"""
import ctypes
import sys
import unittest

LIBRARY = sys.argv.pop(1) if len(sys.argv) > 1 else "libzflit_sim.so"


class SimulatedLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.z = ctypes.CDLL(LIBRARY)
        cls.z.zFlitSetMml.argtypes = [ctypes.c_char_p, ctypes.c_int32]
        cls.z.zFlitSetSe.argtypes = [ctypes.POINTER(ctypes.c_int32), ctypes.c_int32]
        cls.z.zFlitSimAdvance.argtypes = [ctypes.c_uint]
        cls.z.zFlitSimGetCount.restype = ctypes.c_uint
        cls.z.zFlitSimSetCount.argtypes = [ctypes.c_uint]
        cls.z.zFlitSimCalls.argtypes = [ctypes.c_char_p]

    def setUp(self):
        self.z.zFlitClose()
        self.take()

    def take(self):
        out = (ctypes.c_ubyte * 65536)()
        n = self.z.zFlitSimTakeCapture(out, len(out))
        return bytes(out[:n])

    def test_a_tone_plays_sample_by_sample(self):
        z = self.z
        self.assertEqual(z.zFlitOpen(4096), 0)
        for slot in range(1200):
            z.zFlitSetEvent(slot, 440)
        self.assertEqual(z.zFlitPlay(), 0)
        z.zFlitSimAdvance(4096)
        played = self.take()
        self.assertEqual(len(played), 4096)
        self.assertEqual(played[:51], bytes([128] + [148] * 25 + [108] * 25))

    def test_a_tune_and_an_effect(self):
        z = self.z
        self.assertEqual(z.zFlitOpen(8192), 0)
        self.assertEqual(z.zFlitSetMml(b"T120 L8 [O4 C E G >C<]", 0), 0)
        effect = (ctypes.c_int32 * 4)(988, 0, 0, 1975)
        self.assertEqual(z.zFlitSetSe(effect, 4), 5)
        z.zFlitPlay()
        played = b""
        for _ in range(20):
            z.zFlitSimAdvance(1102)
            z.zFlitPlay()
            played += self.take()
        self.assertEqual(len(played), 20 * 1102)
        self.assertLessEqual(set(played), {128, 148, 108})

        def rises(start, end):
            return sum(1 for i in range(start, end) if played[i] == 148 and played[i - 1] != 148)

        # Tick 1 (samples 368..734) sounds 988 Hz, tick 0 the tune's C (261 Hz).
        self.assertIn(rises(400, 734), range(13, 17))
        self.assertIn(rises(1, 367), range(3, 6))
        # Ticks begin at 0, 368, 735, ...: 8192 + 20 * 1102 samples rendered.
        rendered, ticks, start = 8192 + 20 * 1102, 0, 0
        while start < rendered:
            start += 368 if ticks % 2 == 0 else 367
            ticks += 1
        self.assertEqual(z.zFlitGetPos(), ticks)

    def test_device_state_and_calls(self):
        z = self.z
        self.assertEqual(z.zFlitSimState(), 0)
        z.zFlitSimSetDeviceCount(0)
        self.assertEqual(z.zFlitOpen(0), -1)
        z.zFlitSimSetDeviceCount(1)
        z.zFlitSimSetOpenFails(1)
        self.assertEqual(z.zFlitOpen(0), -1)
        z.zFlitSimSetOpenFails(0)
        self.assertEqual(z.zFlitOpen(0), 0)
        self.assertEqual(z.zFlitSimState(), 2)
        self.assertGreaterEqual(z.zFlitSimCalls(b"open"), 1)
        self.assertEqual(z.zFlitSimCalls(b"bogus"), -1)
        z.zFlitSimSetCount(5)
        self.assertEqual(z.zFlitSimGetCount(), 5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
