#!/usr/bin/env python3
# Serves a folder over HTTPS on 127.0.0.1 for the update checker's tests, on a free port that it
# writes to a file once it listens:  https_feed_server.py FOLDER CERT KEY PORT_FILE
import functools
import http.server
import os
import ssl
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


def main():
    folder, cert, key, port_file = sys.argv[1:5]
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)

    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".part", port_file)

    server.serve_forever()


if __name__ == "__main__":
    main()
