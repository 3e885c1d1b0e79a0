#!/usr/bin/python3
"""HTTPS on 127.0.0.1 for tests: one port per certificate given, standard library only.

    tls_server.py CERT KEY [CERT KEY ...]

Prints "ports P1 P2 ..." (in the order of the certificates) once every port listens, then
answers every GET with 200 and the body "hello over tls" (a list's signature, a path ending in
".minisig", with 404: there is none), until it is killed.
"""

import http.server
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        body = b"hello over tls"
        if self.path.split("?")[0].endswith(".minisig"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that refuses the certificate is what the tests are about


def main():
    pairs = sys.argv[1:]
    if not pairs or len(pairs) % 2:
        sys.exit("usage: tls_server.py CERT KEY [CERT KEY ...]")
    servers = []
    for cert, key in zip(pairs[0::2], pairs[1::2]):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server = Server(("127.0.0.1", 0), Handler)
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
        servers.append(server)
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print("ports " + " ".join(str(server.server_address[1]) for server in servers), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
