"""The bundled sample platform for the Python scripts, as scripts/lib/sample-platform.sh starts it
for the shell ones: on a free loopback port unless the options name one, back once it listens,
every line it logs (one per request) stamped with time.monotonic() as it arrives."""
import re
import subprocess
import threading
import time

# The line the platform prints once it listens.
ANNOUNCEMENT = re.compile(r"^sample-platform listening on (http://127\.0\.0\.1:([0-9]+))$")


class SamplePlatform:
    """A running sample platform; stop() (or leaving a with block) stops it."""

    def __init__(self, program, *options):
        arguments = [program, *options]
        if not any(option == "--port" or option.startswith("--port=") for option in options):
            arguments += ["--port", "0"]
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        said = []
        for line in self.process.stdout:
            match = ANNOUNCEMENT.match(line.strip())
            if match:
                self.base = match.group(1)
                self.port = int(match.group(2))
                break
            said.append(line)
        else:
            self.process.wait()
            raise SystemExit(f"the sample platform ({program}) did not start: {''.join(said).strip()}")
        self._lock = threading.Lock()
        self._changed = threading.Condition(self._lock)
        self._lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            stamp = time.monotonic()
            with self._changed:
                self._lines.append((stamp, line.strip()))
                self._changed.notify_all()

    def mark(self):
        """The number of lines logged so far, to pass to since()."""
        with self._lock:
            return len(self._lines)

    def since(self, mark):
        """The (stamp, line) pairs logged after mark()."""
        with self._lock:
            return self._lines[mark:]

    def wait_for(self, predicate, count, mark=0, timeout=None):
        """Waits until count lines after mark satisfy predicate (or timeout seconds pass); answers
        their stamps."""
        def matching():
            return [stamp for stamp, line in self._lines[mark:] if predicate(line)]
        with self._changed:
            self._changed.wait_for(lambda: len(matching()) >= count, timeout)
            return matching()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()
