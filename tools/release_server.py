#!/usr/bin/python3
"""Local release server for demos, end-to-end tests and benchmarks. Standard library only.

Serves on 127.0.0.1 (a free port unless --port is given):
  /v1/downloads.json                       release list (schemaVersion 1), artifacts on this origin
  /artifacts/sha256/<digest>/<file name>   the jars, with their real sizes
  /installer/latest.json                   installer update list
  /v2/versions/loader/<mc>                 Fabric's loader list    <- <meta>/loader-list-<mc>.json
  /v2/versions/loader/<mc>/<v>/profile/json Fabric launcher profile <- <meta>/profile-<mc>-<v>.json
  /v2/versions/installer                   Fabric's installer versions (one stable)
  /v2/versions/loader/<mc>/<v>/<i>/server/jar a stand-in for Fabric's server launcher: a jar whose
                                           install.properties names <mc> and <v> (it starts nothing)

The jars are generated at start: real ZIP files with a fabric.mod.json, padded to --jar-size.
The first line printed is "release-server <origin>", so callers can read the port; the server
runs until it gets SIGTERM or SIGINT.
"""

import argparse
import hashlib
import http.server
import io
import json
import os
import random
import re
import signal
import subprocess
import tempfile
import sys
import threading
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAFE_COMPONENT = re.compile(r"^[A-Za-z0-9_+-][A-Za-z0-9._+-]*$")
CHUNK = 256 * 1024


def make_jar(version, minecraft, size):
    """A Fabric mod jar of at least about `size` bytes (a stored padding entry fills it up)."""
    mod = {
        "schemaVersion": 1,
        "id": "zarnith",
        "version": version,
        "name": "ZARNITH",
        "description": "Demo build served by the local release server.",
        "environment": "*",
        "depends": {"fabricloader": ">=0.16.5", "minecraft": minecraft},
    }
    def entry(name, method):
        # A fixed time stamp keeps the jar, and so its digest, the same from run to run.
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 15, 12, 0, 0))
        info.compress_type = method
        return info

    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as jar:
        jar.writestr(entry("fabric.mod.json", zipfile.ZIP_DEFLATED), json.dumps(mod, indent=2))
        jar.writestr(entry("META-INF/MANIFEST.MF", zipfile.ZIP_DEFLATED), "Manifest-Version: 1.0\r\n\r\n")
        header = len(buffer.getvalue()) + 200  # entries so far plus the padding's headers
        padding = max(0, size - header)
        if padding:
            # Incompressible, but the same for the same version and size.
            data = random.Random(f"{version}/{size}").randbytes(padding)
            jar.writestr(entry("assets/zarnith/padding.bin", zipfile.ZIP_STORED), data)
    return buffer.getvalue()


class Release:
    def __init__(self, version, sequence, minecraft, size):
        self.version = version
        self.sequence = sequence
        self.minecraft = minecraft
        self.file_name = f"zarnith-{version.split('+')[0]}.jar"
        self.jar = make_jar(version, minecraft, size)
        self.sha256 = hashlib.sha256(self.jar).hexdigest()
        self.path = f"/artifacts/sha256/{self.sha256}/{self.file_name}"


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def server_launcher(minecraft, loader):
    """A jar that the installer takes for Fabric's server launcher of these versions."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as jar:
        for name, text in (("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n"),
                           ("install.properties", f"fabric-loader-version={loader}\ngame-version={minecraft}\n")):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 15, 12, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            jar.writestr(info, text)
    return buffer.getvalue()


def make_handler(options, releases):
    origin_holder = {}

    def release_list(origin):
        downloads = []
        for release in releases:
            digest = release.sha256
            if options.wrong_checksum:
                digest = hashlib.sha256(b"not the jar" + release.jar[:16]).hexdigest()
            downloads.append({
                "profileId": options.profile,
                "channel": "stable",
                "minecraft": release.minecraft,
                "loader": "fabric",
                "releaseId": f"{options.profile}-stable-{release.sequence}",
                "version": release.version,
                "fileName": release.file_name,
                "url": origin + release.path,
                "sha256": digest,
                "sizeBytes": len(release.jar),
                "sequence": release.sequence,
                "publishedAt": "2026-01-15T12:00:00Z",
                "requirements": {"fabricLoader": ">=0.16.5", "java": ">=21"},
                "changelog": {"en_us": f"ZARNITH {release.version} for Minecraft {release.minecraft} with Fabric."},
            })
        return {"schemaVersion": 1, "downloads": downloads}

    def update_list(origin):
        return {
            "version": options.installer_version,
            "files": {"linux": {"url": origin + "/installer/zarnith-installer"}},
        }

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "ZarnithReleaseServer"

        def log_message(self, format, *args):
            if options.verbose:
                sys.stderr.write("release-server: " + (format % args) + "\n")

        def send_bytes(self, body, content_type, cut_after=None, rate=0):
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            if not options.keep_alive:
                self.send_header("Connection", "close")
            self.end_headers()
            view = memoryview(body)
            end = len(body) if cut_after is None else cut_after
            # A throttled answer goes out in small pieces, so a killed client is caught mid-way.
            chunk = min(CHUNK, max(1, rate // 20)) if rate else CHUNK
            try:
                for start in range(0, end, chunk):
                    self.wfile.write(view[start:min(start + chunk, end)])
                    self.wfile.flush()
                    if rate:
                        time.sleep(chunk / rate)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = not options.keep_alive or cut_after is not None

        def origin(self):
            # Behind a relay the client's Host names the relay, which the list's links must go through.
            host = self.headers.get("Host", "")
            if options.origin_from_host and re.fullmatch(r"127\.0\.0\.1:[0-9]+|localhost:[0-9]+", host):
                return "http://" + host
            return origin_holder["origin"]

        def send_json(self, document):
            self.send_bytes(json.dumps(document, indent=2).encode("utf-8"), "application/json")

        def send_signature(self, listed):
            # The list's bytes differ by the origin the client asked for, so each is signed as it
            # is served, with tools/sign_list.sh as the publisher signs.
            with tempfile.TemporaryDirectory() as folder:
                file = os.path.join(folder, "downloads.json")
                with open(file, "wb") as out:
                    out.write(listed)
                subprocess.run([os.path.join(HERE, "sign_list.sh"), options.sign_key, file], check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(file + ".minisig", "rb") as signature:
                    return self.send_bytes(signature.read(), "text/plain")

        def send_missing(self):
            body = b"not found\n"
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if path == "/v1/downloads.json":
                return self.send_json(release_list(self.origin()))
            if path == "/v1/downloads.json.minisig" and options.sign_key:
                return self.send_signature(json.dumps(release_list(self.origin()), indent=2).encode("utf-8"))
            if path == "/installer/latest.json":
                return self.send_json(update_list(self.origin()))
            for release in releases:
                if path == release.path:
                    cut = len(release.jar) // 2 if options.fail_download else None
                    return self.send_bytes(release.jar, "application/java-archive", cut, options.throttle)
            if path == "/v2/versions/installer":
                return self.send_json([{"url": "https://maven.fabricmc.net/net/fabricmc/fabric-installer/1.1.0/"
                                               "fabric-installer-1.1.0.jar",
                                        "maven": "net.fabricmc:fabric-installer:1.1.0", "version": "1.1.0",
                                        "stable": True}])
            launcher = re.fullmatch(r"/v2/versions/loader/([^/]+)/([^/]+)/([^/]+)/server/jar", path)
            if launcher and all(SAFE_COMPONENT.match(part) for part in launcher.groups()):
                return self.send_bytes(server_launcher(*launcher.groups()[:2]), "application/java-archive")
            meta = re.fullmatch(r"/v2/versions/loader/([^/]+)(?:/([^/]+)/profile/json)?", path)
            if meta and all(part is None or SAFE_COMPONENT.match(part) for part in meta.groups()):
                minecraft, loader = meta.groups()
                name = f"loader-list-{minecraft}.json" if loader is None else f"profile-{minecraft}-{loader}.json"
                file = os.path.join(options.fabric_meta, name)
                if os.path.isfile(file):
                    with open(file, "rb") as answer:
                        return self.send_bytes(answer.read(), "application/json")
            return self.send_missing()

    return Handler, origin_holder


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--jar-size", type=int, default=256 * 1024, help="size of the newest jar in bytes")
    parser.add_argument("--version", default="1.0.3", help="version of the newest release")
    parser.add_argument("--minecraft", default="1.21.11")
    parser.add_argument("--profile", default="zarnith-default", help="profile id the releases belong to")
    parser.add_argument("--older", action="store_true", help="also list an older release (1.0.2)")
    parser.add_argument("--wrong-checksum", action="store_true", help="announce a digest the jars don't have")
    parser.add_argument("--fail-download", action="store_true", help="close every jar download half-way")
    parser.add_argument("--throttle", type=int, default=0, metavar="BYTES",
                        help="send the jars at about BYTES per second (default: as fast as possible)")
    parser.add_argument("--installer-version", default="0.1.3")
    parser.add_argument("--fabric-meta", default=os.path.join(HERE, "fabric-meta"),
                        help="folder with loader-list-<mc>.json and profile-<mc>-<loader>.json")
    parser.add_argument("--verbose", action="store_true", help="log every request to standard error")
    parser.add_argument("--sign-key", metavar="FILE",
                        help="serve the list's signature, made with this minisign secret key (a test key)")
    parser.add_argument("--keep-alive", action="store_true",
                        help="leave connections open for the next request, as real servers do")
    parser.add_argument("--origin-from-host", action="store_true",
                        help="link the lists' files through the loopback origin the client asked (a relay)")
    options = parser.parse_args()

    releases = []
    if options.older:
        releases.append(Release("1.0.2", 1, options.minecraft, 64 * 1024))
    releases.append(Release(options.version, len(releases) + 1, options.minecraft, options.jar_size))

    handler, origin_holder = make_handler(options, releases)
    server = Server(("127.0.0.1", options.port), handler)
    origin = f"http://127.0.0.1:{server.server_address[1]}"
    origin_holder["origin"] = origin

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    newest = releases[-1]
    print(f"release-server {origin}")
    print(f"release list: {origin}/v1/downloads.json")
    print(f"update list: {origin}/installer/latest.json")
    print(f"fabric meta: {origin}")
    print(f"artifact: {origin}{newest.path} ({len(newest.jar)} bytes, sha256 {newest.sha256})")
    sys.stdout.flush()
    server.serve_forever()
    server.server_close()


if __name__ == "__main__":
    main()
