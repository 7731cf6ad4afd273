#!/usr/bin/env python3
"""An https test server on 127.0.0.1 that offers HTTP/2 and HTTP/1.1 through ALPN.

Usage: https_server.py CERT KEY LOG
Prints the port it listens on, then serves until killed. Every request is logged to LOG as one
line "<protocol> <path> <cookie header or ->", written before the answer goes out.
Paths starting with /set answer with a cookie, /redirect with a 302 to /elsewhere; header names
go out in lower case over HTTP/2 (as that protocol requires) and capitalised over HTTP/1.1.
"""
import ssl
import sys
import threading

import h2.config
import h2.connection
import h2.events

from loopback import request_heads, serve_forever

cert, key, log_path = sys.argv[1:4]
log_lock = threading.Lock()


def answer(path):
    if path.startswith("/set"):
        return 200, [("Set-Cookie", "a=1; path=/")], b"cookie set"
    if path.startswith("/redirect"):
        return 302, [("Location", "/elsewhere")], b"moved"
    return 200, [], b"hello"


def log(protocol, path, cookie):
    with log_lock, open(log_path, "a") as out:
        out.write(f"{protocol} {path} {cookie or '-'}\n")


def serve_h2(sock):
    connection = h2.connection.H2Connection(
        config=h2.config.H2Configuration(client_side=False, header_encoding="utf-8"))
    connection.initiate_connection()
    sock.sendall(connection.data_to_send())
    while True:
        data = sock.recv(65535)
        if not data:
            return
        for event in connection.receive_data(data):
            if isinstance(event, h2.events.RequestReceived):
                headers = dict(event.headers)
                path = headers.get(":path", "")
                log("h2", path, headers.get("cookie"))
                status, extra, body = answer(path)
                connection.send_headers(
                    event.stream_id,
                    [(":status", str(status)), ("content-length", str(len(body)))]
                    + [(name.lower(), value) for name, value in extra])
                connection.send_data(event.stream_id, body, end_stream=True)
        sock.sendall(connection.data_to_send())


def serve_http11(sock):
    for request_line, fields in request_heads(sock):
        path = request_line[1]
        log("http/1.1", path, fields.get("cookie"))
        status, extra, body = answer(path)
        response = f"HTTP/1.1 {status} {'OK' if status == 200 else 'Found'}\r\n"
        response += "".join(f"{name}: {value}\r\n" for name, value in extra)
        response += f"Content-Length: {len(body)}\r\n\r\n"
        sock.sendall(response.encode("latin-1") + body)


def serve(raw):
    try:
        with context.wrap_socket(raw, server_side=True) as sock:
            if sock.selected_alpn_protocol() == "h2":
                serve_h2(sock)
            else:
                serve_http11(sock)
    except (OSError, ssl.SSLError):
        pass  # a client that gave up, or refused the certificate


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
context.set_alpn_protocols(["h2", "http/1.1"])
serve_forever(serve)
