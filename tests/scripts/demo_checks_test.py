"""The demo's checks pass on what the objects should give and fail on what
they should not, with files that sox makes."""
import os
import subprocess
import tempfile
import unittest

import numpy

import same_frames
import transposition

PARTIALS = (220, 330, 440, 550)
RATE = 44100


def sox(path, seconds, cents=0.0, encoding=("-b", "16")):
    sines = []
    for f in PARTIALS:
        sines += ["sine", repr(f * 2 ** (cents / 1200))]
    subprocess.run(["sox", "-q", "-D", "-n", "-r", str(RATE), *encoding, "-c", str(len(PARTIALS)), path,
                    "synth", repr(seconds), *sines, "gain", "-6"], check=True)
    return path


class Checks(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.source = sox(self.path("source.wav"), 2)

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def transposed(self, cents, seconds):
        return sox(self.path("out.wav"), seconds, cents, ("-e", "float", "-b", "32"))

    def test_transposition_passes_and_fails_where_it_should(self):
        window = 1024
        cases = [  # (label, cents played, seconds of sound, passes)
            ("right", 700, 2, True),
            ("two cents flat", 698, 2, False),
            ("half a window short", 700, 2 - 0.5 * window / RATE, True),
            ("two windows short", 700, 2 - 2 * window / RATE, False),
            ("two windows long", 700, 2 + 2 * window / RATE, False),
        ]
        for label, cents, seconds, passes in cases:
            with self.subTest(label):
                out = self.transposed(cents, seconds)
                result = transposition.main(self.source, out, "700", str(window), *map(str, PARTIALS))
                self.assertEqual(result, 0 if passes else 1)

    def test_same_frames_fails_on_one_changed_sample_and_on_a_short_output(self):
        exact = self.path("exact.wav")
        subprocess.run(["sox", self.source, "-e", "float", "-b", "32", exact], check=True)
        self.assertEqual(same_frames.main(self.source, exact), 0)

        with open(exact, "r+b") as f:
            data = f.read()
            f.seek(data.index(b"data") + 8 + 4 * 1000)
            f.write(numpy.float32(0.25).tobytes())
        self.assertEqual(same_frames.main(self.source, exact), 1)

        short = sox(self.path("short.wav"), 1, 0, ("-e", "float", "-b", "32"))
        self.assertEqual(same_frames.main(self.source, short), 1)

    def test_same_frames_leaves_other_encodings_uncompared(self):
        aiff = sox(self.path("source.aiff"), 1)
        self.assertEqual(same_frames.main(aiff, self.source), 0)


if __name__ == "__main__":
    unittest.main()
