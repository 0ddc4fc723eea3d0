"""tarn push to the targets of system.deploy, with the real tools against
services the test starts itself: rsync over a real sshd (Debian's
openssh-server, on 127.0.0.1, a free port, a throw-away host key and user
key), rclone into an SFTP folder on the same sshd, into a WebDAV folder
(rclone serve webdav) and into an S3 bucket (s3rver, from npm in tests/s3).

Covered: files sent, stale files deleted inside the target folder only, the
order (assets, then pages, then the home page, deletes last), refused
targets, the .tarn-site marker and --replace, a transfer killed midway that
leaves every file old or new and is completed by the next push, several
targets with one failing (an outcome per target, exit 1), --target NAME,
secrets masked in the output, public/.git never sent, the Content-Type rclone
stores with each file on S3 and the one the WebDAV server gives.

Run by ctest: publish_targets_test.py --tarn BUILD_DIR/tarn --source SRC.
"""

import argparse
import getpass
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

ARGS = None
SSHD = "/usr/sbin/sshd"
# rsync's temporary file beside the one it receives: ".NAME.XXXXXX".
RSYNC_TEMPORARY = re.compile(r"^\..+\.[A-Za-z0-9]{6}$")

# The ssh that rsync starts, found first on PATH: the real one with the
# test's own configuration (the host key known, no prompts). With
# SSH_GATE set it forwards GATE_BYTES of what rsync sends, then makes the
# file SSH_GATE names and holds the transfer until the test kills it.
SSH_WRAPPER = """#!/usr/bin/python3
import os, subprocess, sys, threading
argv = ["/usr/bin/ssh", "-F", %(config)r] + sys.argv[1:]
gate = os.environ.get("SSH_GATE")
if not gate:
    os.execv(argv[0], argv)
child = subprocess.Popen(argv, stdin=subprocess.PIPE)
def forward():
    sent = 0
    while True:
        data = os.read(0, 65536)
        if not data:
            break
        child.stdin.write(data)
        child.stdin.flush()
        sent += len(data)
        if sent > %(limit)d:
            open(gate, "w").close()
            threading.Event().wait()
    child.stdin.close()
threading.Thread(target=forward, daemon=True).start()
sys.exit(child.wait())
"""
GATE_BYTES = 1 << 20


def wait_until(predicate, what, limit=120):
    """Waits for a state; the limit only turns a hang into a failure."""
    end = time.monotonic() + limit
    while not predicate():
        if time.monotonic() > end:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def closed_port(test):
    """A port nothing answers on for the whole test: bound, never listened
    on, so a connection is refused and nobody else can take it."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    test.addCleanup(s.close)
    return s.getsockname()[1]


def files(root, skip_git=True):
    """{relative path: bytes} of every file under root."""
    found = {}
    for folder, dirs, names in os.walk(root):
        if skip_git and ".git" in dirs:
            dirs.remove(".git")
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(text, bytes) else "w") as f:
        f.write(text)


class Services:
    """sshd and the keys, for the whole class; skipped when sshd cannot run."""

    def __init__(self, root):
        self.root = root
        self.user = getpass.getuser()
        for name in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            os.path.join(root, name)], check=True)
        shutil.copy(os.path.join(root, "user_key.pub"), os.path.join(root, "authorized_keys"))
        self.key = os.path.join(root, "user_key")
        self.sshd = None
        for _ in range(5):  # a port taken between choosing and binding: another
            self.port = free_port()
            if self.start_sshd():
                break
        if not self.sshd:
            raise unittest.SkipTest("sshd does not start here: " + self.sshd_error)
        with open(os.path.join(root, "host_key.pub")) as f:
            host_key = " ".join(f.read().split()[:2])
        write(os.path.join(root, "known_hosts"), "[127.0.0.1]:%d %s\n" % (self.port, host_key))
        write(os.path.join(root, "ssh_config"),
              "UserKnownHostsFile %s/known_hosts\nStrictHostKeyChecking yes\n"
              "LogLevel ERROR\n" % root)
        self.bin = os.path.join(root, "bin")
        write(os.path.join(self.bin, "ssh"),
              SSH_WRAPPER % {"config": os.path.join(root, "ssh_config"), "limit": GATE_BYTES})
        os.chmod(os.path.join(self.bin, "ssh"), 0o755)

    def start_sshd(self):
        write(os.path.join(self.root, "sshd_config"), "\n".join([
            "ListenAddress 127.0.0.1", "Port %d" % self.port,
            "HostKey %s/host_key" % self.root,
            "AuthorizedKeysFile %s/authorized_keys" % self.root,
            "PidFile none", "UsePAM no", "StrictModes no", "PasswordAuthentication no",
            "KbdInteractiveAuthentication no", "Subsystem sftp internal-sftp", ""]))
        # Run as root, sshd wants the folder its Debian service makes at
        # start; it stays empty.
        if os.geteuid() == 0:
            os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        process = subprocess.Popen([SSHD, "-D", "-e", "-f", os.path.join(self.root, "sshd_config")],
                                   stderr=subprocess.PIPE, text=True)
        lines = []
        for line in process.stderr:
            lines.append(line)
            if line.startswith("Server listening on"):
                self.sshd = process
                return True
        process.wait()
        self.sshd_error = "".join(lines)
        return False

    def start_webdav(self, folder):
        """rclone serve webdav on folder; returns its address."""
        self.dav = subprocess.Popen(
            ["rclone", "serve", "webdav", folder, "--addr", "127.0.0.1:0", "--dir-cache-time",
             "0s", "--config", "/dev/null"], stderr=subprocess.PIPE, text=True)
        for line in self.dav.stderr:
            found = re.search(r"started on (http://127\.0\.0\.1:\d+/)", line)
            if found:
                return found.group(1)
        raise AssertionError("rclone serve webdav did not start")

    def start_s3(self, folder):
        """s3rver (tests/s3, npm) on folder with the bucket "site"; returns
        its address, or None when it is not installed."""
        server = os.path.join(ARGS.source, "tests/s3/node_modules/s3rver/bin/s3rver.js")
        if not (shutil.which("node") and os.path.exists(server)):
            return None
        self.s3 = subprocess.Popen(
            ["node", server, "-d", folder, "-a", "127.0.0.1", "-p", "0", "--configure-bucket",
             "site"], stdout=subprocess.PIPE, text=True)
        for line in self.s3.stdout:
            found = re.search(r"listening on (127\.0\.0\.1:\d+)", line)
            if found:
                return "http://" + found.group(1)
        raise AssertionError("s3rver did not start")

    def stop(self):
        for process in (self.sshd, getattr(self, "dav", None), getattr(self, "s3", None)):
            if process:
                process.terminate()
                process.wait()
                (process.stderr or process.stdout).close()


class PublishTargetsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [t for t in (SSHD, "rsync", "rclone", "ssh-keygen")
                   if not shutil.which(t)]
        if missing:
            raise unittest.SkipTest("not installed: " + ", ".join(missing) +
                                    " (scripts/setup.sh test installs them)")
        cls.root = tempfile.mkdtemp(prefix="tarn-targets-")
        try:
            cls.services = Services(cls.root)
        except unittest.SkipTest:
            shutil.rmtree(cls.root)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.services.stop()
        shutil.rmtree(cls.root)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="t-", dir=self.root)
        self.ws = os.path.join(self.dir, "ws")
        shutil.copytree(os.path.join(ARGS.source, "tests/fixtures/deploy/workspace"), self.ws)
        self.public = os.path.join(self.ws, "public")
        self.site({"index.html": "<p>home</p>\n", "about.html": "<p>about</p>\n",
                   "css/site.css": "body{}\n", "atom.xml": "<rss/>\n", "data.json": "{}\n",
                   "img/a.bin": bytes(range(256))})
        self.env = dict(os.environ, PATH=self.services.bin + ":" + os.environ["PATH"],
                        LC_ALL="C", GIT_CONFIG_NOSYSTEM="1",
                        GIT_CONFIG_GLOBAL=os.path.join(self.dir, "gitconfig"),
                        RCLONE_CONFIG=os.path.join(self.dir, "rclone.conf"))
        # rclone's S3 client cannot take a CA bundle on its own transport.
        self.env.pop("AWS_CA_BUNDLE", None)
        write(self.env["GIT_CONFIG_GLOBAL"], "[user]\n\tname = T\n\temail = t@example.invalid\n")
        write(self.env["RCLONE_CONFIG"], "")

    def site(self, pages):
        shutil.rmtree(self.public, ignore_errors=True)
        for path, text in pages.items():
            write(os.path.join(self.public, path), text)

    def remote(self, name):
        return os.path.join(self.dir, "srv", name)

    def rsync_target(self, name, port=None, **extra):
        target = {"type": "rsync", "name": name,
                  "target": "%s@127.0.0.1:%s/" % (self.services.user, self.remote(name)),
                  "port": port or self.services.port, "keyFile": self.services.key}
        target.update(extra)
        return target

    def deploy(self, targets, **system):
        system.update({"title": "T", "theme": "plain", "deploy": targets})
        write(os.path.join(self.ws, "config/base.json"), json.dumps({"system": system}))

    def tarn(self, *args, env=None):
        return subprocess.run([ARGS.tarn, "-w", self.ws, "push"] + list(args),
                              env=env or self.env, capture_output=True, text=True, timeout=300)

    def assertMirrors(self, name):
        """The remote folder holds public/ (not its .git) and the marker."""
        remote = files(self.remote(name), skip_git=False)
        self.assertIn(".tarn-site", remote)
        del remote[".tarn-site"]
        self.assertEqual(remote, files(self.public))

    @staticmethod
    def sent(output):
        """The files rsync sent, in order, and what it deleted."""
        sent = re.findall(r"^<f\S* (.+)$", output, re.M)
        deleted = re.findall(r"^\*deleting +(.+)$", output, re.M)
        return sent, deleted

    def test_files_order_deletes_and_the_folder_beside_left_alone(self):
        self.deploy([self.rsync_target("blog")])
        write(os.path.join(self.dir, "srv", "beside.txt"), "not the blog's\n")
        first = self.tarn()
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.assertMirrors("blog")
        self.assertIn("blog (rsync %s@127.0.0.1:%s/): published\n"
                      % (self.services.user, self.remote("blog")), first.stdout)
        sent, _ = self.sent(first.stdout)
        pages = [p for p in sent if p.endswith(".html")]
        self.assertEqual(sent[:len(sent) - len(pages) - 1],
                         [p for p in sent if not p.endswith(".html") and p != ".tarn-site"])
        self.assertEqual(pages[-1], "index.html")
        self.assertEqual(sent[-1], "index.html")

        self.site({"index.html": "<p>home 2</p>\n", "new.html": "<p>new</p>\n",
                   "css/site.css": "body{color:red}\n", "data.json": "{}\n"})
        second = self.tarn()
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        self.assertMirrors("blog")
        sent, deleted = self.sent(second.stdout)
        self.assertEqual(sent, ["css/site.css", "new.html", "index.html"])  # unchanged: not sent
        self.assertEqual(sorted(deleted), ["about.html", "atom.xml", "img/", "img/a.bin"])
        # Deletes come last.
        self.assertLess(second.stdout.rindex("<f"), second.stdout.index("*deleting"))
        with open(os.path.join(self.dir, "srv", "beside.txt")) as f:
            self.assertEqual(f.read(), "not the blog's\n")

    def test_refused_targets_send_nothing_and_the_others_still_go(self):
        ws = self.ws
        refused = {
            "": "is empty",
            "-e touch x": 'starts with "-"',
            "127.0.0.1:": "home folder, whose files",
            "127.0.0.1:/": 'the root folder "/"',
            "127.0.0.1:~/": "a home folder",
            "127.0.0.1::site": "daemon",
            ws: "the workspace or a folder that holds it",
            os.path.dirname(ws): "the workspace or a folder that holds it",
            ws + "/public/x": "inside the workspace's public/",
            "relative/out": "absolute path",
        }
        targets = [{"type": "rsync", "name": "r%d" % i, "target": t}
                   for i, t in enumerate(refused)]
        targets.append(self.rsync_target("bad-port", port="22 -oProxyCommand=x"))
        targets.append(self.rsync_target("ok"))
        self.deploy(targets)
        result = self.tarn()
        self.assertEqual(result.returncode, 1)
        for i, (target, reason) in enumerate(refused.items()):
            self.assertIn('the rsync target "%s" is refused: ' % target, result.stderr)
            self.assertIn(reason, result.stderr)
            self.assertRegex(result.stdout, r"(?m)^r%d \(rsync .*\): refused; nothing was sent" % i)
        self.assertIn("is not a port number", result.stderr)
        self.assertIn("bad-port (rsync", result.stdout)
        self.assertMirrors("ok")
        self.assertEqual(sorted(os.listdir(os.path.join(self.dir, "srv"))), ["ok"])

    def test_a_folder_tarn_did_not_publish_needs_replace(self):
        self.deploy([self.rsync_target("blog")])
        write(os.path.join(self.remote("blog"), "index.html"), "someone's site\n")
        stopped = self.tarn()
        self.assertEqual(stopped.returncode, 1)
        self.assertIn("blog (rsync", stopped.stdout)
        self.assertIn("stopped: the folder holds files that tarn did not publish", stopped.stdout)
        self.assertEqual(files(self.remote("blog")), {"index.html": b"someone's site\n"})
        replaced = self.tarn("--replace")
        self.assertEqual(replaced.returncode, 0, replaced.stdout + replaced.stderr)
        self.assertMirrors("blog")
        # Once the marker is there, no --replace is needed.
        again = self.tarn()
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)

    @staticmethod
    def kill_group(process):
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    def remote_rsync_running(self, folder):
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    argv = f.read().split(b"\0")
            except OSError:
                continue
            if argv[:2] == [b"rsync", b"--server"] and folder.encode() in b" ".join(argv):
                return True
        return False

    def test_a_killed_transfer_leaves_old_or_new_files_and_the_next_push_completes_it(self):
        self.deploy([self.rsync_target("blog")])
        old_site = {"index.html": "<p>old</p>\n", "page.html": "<p>old page</p>\n",
                    "css/site.css": "old{}\n"}
        self.site(old_site)
        self.assertEqual(self.tarn().returncode, 0)
        old = files(self.public)
        new_site = {"index.html": "<p>new</p>\n", "page.html": "<p>new page</p>\n",
                    "css/site.css": "new{}\n", "big.bin": os.urandom(8 << 20)}
        self.site(new_site)
        new = files(self.public)

        gate = os.path.join(self.dir, "gate")
        tarn = subprocess.Popen([ARGS.tarn, "-w", self.ws, "push"], env=dict(self.env, SSH_GATE=gate),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        self.addCleanup(self.kill_group, tarn)
        wait_until(lambda: os.path.exists(gate) or tarn.poll() is not None, "the held transfer")
        self.assertIsNone(tarn.poll(), "tarn ended before the transfer was held")
        self.kill_group(tarn)
        wait_until(lambda: not self.remote_rsync_running(self.remote("blog")),
                   "the remote rsync to notice")
        for path, data in files(self.remote("blog")).items():
            if path == ".tarn-site" or RSYNC_TEMPORARY.match(os.path.basename(path)):
                continue
            self.assertIn(data, (old.get(path), new.get(path)), path)
        self.assertEqual(files(self.remote("blog"))["index.html"], old["index.html"])

        done = self.tarn()
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertMirrors("blog")

    def test_several_targets_one_failing_and_one_target_by_name(self):
        closed = closed_port(self)
        self.deploy([self.rsync_target("a"), self.rsync_target("broken", port=closed),
                     self.rsync_target("b")])
        result = self.tarn()
        self.assertEqual(result.returncode, 1)
        lines = [l for l in result.stdout.splitlines() if re.match(r"^(a|b|broken) \(", l)]
        self.assertEqual([re.sub(r" \(.*\)", "", l) for l in lines],
                         ["a: published", "broken: failed; the output above says why",
                          "b: published"])
        self.assertIn("Connection refused", result.stdout)
        self.assertTrue(result.stdout.endswith("推送失败，请查看控制台输出\n"))
        self.assertMirrors("a")
        self.assertMirrors("b")

        write(os.path.join(self.public, "index.html"), "<p>only b</p>\n")
        only_b = self.tarn("--target", "b")
        self.assertEqual(only_b.returncode, 0, only_b.stdout + only_b.stderr)
        self.assertNotIn("Publishing to a ", only_b.stdout)
        self.assertMirrors("b")
        self.assertEqual(files(self.remote("a"))["index.html"], b"<p>home</p>\n")

        unknown = self.tarn("--target", "c")
        self.assertEqual(unknown.returncode, 1)
        self.assertIn('No deploy target is named "c" (system.deploy in config/base.json; '
                      "the targets: a, broken, b)", unknown.stdout)

    def test_secrets_are_masked_and_public_git_is_never_sent(self):
        self.deploy([{"type": "git", "url": "https://ann:TOPSECRET1@127.0.0.1:%d/x.git"
                      % closed_port(self)},
                     {"type": "rclone", "name": "dav",
                      "remote": ":webdav,url='http://127.0.0.1:%d/',user=ann,"
                                "pass=TOPSECRET2:blog" % closed_port(self)},
                     self.rsync_target("blog")])
        result = self.tarn()
        self.assertEqual(result.returncode, 1)
        output = result.stdout + result.stderr
        self.assertNotIn("TOPSECRET", output)
        self.assertIn("git (git https://ann:***@127.0.0.1:", output)
        self.assertIn("pass=***:blog", output)
        self.assertTrue(os.path.isdir(os.path.join(self.public, ".git")))
        self.assertMirrors("blog")  # public/ without .git

    def test_rclone_to_sftp_and_webdav(self):
        dav_folder = os.path.join(self.dir, "dav")
        os.makedirs(dav_folder)
        dav = self.services.start_webdav(dav_folder)
        write(self.env["RCLONE_CONFIG"],
              "[dav]\ntype = webdav\nurl = %s\nvendor = other\n\n"
              "[ssh]\ntype = sftp\nhost = 127.0.0.1\nport = %d\nuser = %s\nkey_file = %s\n"
              "known_hosts_file = %s/known_hosts\n"
              % (dav, self.services.port, self.services.user, self.services.key, self.root))
        self.deploy([{"type": "rclone", "name": "dav", "remote": "dav:blog"},
                     {"type": "rclone", "name": "sftp", "remote": "ssh:" + self.remote("sftp")}])
        write(os.path.join(dav_folder, "blog", "old.html"), "someone's\n")
        stopped = self.tarn()
        self.assertEqual(stopped.returncode, 1)
        self.assertIn("dav (rclone dav:blog): stopped", stopped.stdout)
        self.assertIn("sftp (rclone ssh:%s): published" % self.remote("sftp"), stopped.stdout)
        self.assertMirrors("sftp")

        first = self.tarn("--replace")
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.site({"index.html": "<p>home 2</p>\n", "css/site.css": "body{}\n",
                   "atom.xml": "<rss/>\n", "data.json": "{}\n"})
        second = self.tarn()
        self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
        for name, folder in (("dav", os.path.join(dav_folder, "blog")),
                             ("sftp", self.remote("sftp"))):
            remote = files(folder)
            self.assertIn(".tarn-site", remote, name)
            del remote[".tarn-site"]
            self.assertEqual(remote, files(self.public), name)
        # The order: assets, then the pages, the home page last.
        dav_part = second.stdout[second.stdout.index("Publishing to dav"):
                                 second.stdout.index("Publishing to sftp")]
        copied = re.findall(r"INFO  : (\S+): Copied", dav_part)
        self.assertEqual(copied[-1], "index.html")
        self.assertLess(dav_part.index("css/site.css: Copied"), dav_part.index("index.html: Copied"))
        self.assertIn("about.html: Deleted", dav_part)
        # What readers get from the WebDAV server: the type of each file by
        # its extension (rclone serve webdav derives it; it stores none).
        types = {}
        for path in ("index.html", "css/site.css", "atom.xml", "data.json"):
            with urllib.request.urlopen(dav + "blog/" + path) as response:
                types[path] = response.headers.get_content_type()
        self.assertEqual(types, {"index.html": "text/html", "css/site.css": "text/css",
                                 "atom.xml": "text/xml", "data.json": "application/json"})

    def test_rclone_to_s3_stores_each_files_content_type(self):
        endpoint = self.services.start_s3(os.path.join(self.dir, "s3"))
        if not endpoint:
            self.skipTest("s3rver is not installed (scripts/setup.sh test: npm ci in tests/s3)")
        write(self.env["RCLONE_CONFIG"],
              "[s3]\ntype = s3\nprovider = Other\naccess_key_id = S3RVER\n"
              "secret_access_key = S3RVER\nendpoint = %s\nforce_path_style = true\n" % endpoint)
        self.deploy([{"type": "rclone", "name": "s3", "remote": "s3:site/blog"}])
        first = self.tarn()
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.assertIn("INFO  : index.html: Copied (new)", first.stdout)
        # S3 keeps an MD5 of each file: checksums find nothing changed.
        again = self.tarn()
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertEqual(re.findall(r"INFO  : (\S+): Copied", again.stdout), [])
        types = {}
        for path in files(self.public):
            with urllib.request.urlopen("%s/site/blog/%s" % (endpoint, path)) as response:
                self.assertEqual(response.read(), files(self.public)[path], path)
                types[path] = response.headers.get_content_type()
        self.assertEqual(types, {"index.html": "text/html", "about.html": "text/html",
                                 "css/site.css": "text/css", "atom.xml": "text/xml",
                                 "data.json": "application/json",
                                 "img/a.bin": "application/octet-stream"})


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tarn", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
