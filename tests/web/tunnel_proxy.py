#!/usr/bin/env python3
"""A tunnelling proxy on 127.0.0.1 that speaks HTTP CONNECT and SOCKS5, both with credentials.

Usage: tunnel_proxy.py USER PASSWORD LOG
Prints the port it listens on, then serves until killed. A connection whose first byte is 5
speaks SOCKS5 (RFC 1928) and must choose username/password authentication (RFC 1929); any
other speaks HTTP and must send CONNECT with Basic credentials in Proxy-Authorization, or it
gets 407 with a Basic challenge and may try again on the same connection. An admitted tunnel
relays bytes both ways to its target. Every tunnel asked for is logged to LOG as one line
"<connect|socks> <host:port> <admitted|refused>", written before the answer goes out (a
SOCKS5 client refused for its credentials is logged before it names its target, as "-").
"""
import base64
import socket
import sys
import threading

from loopback import request_heads, serve_forever

user, password, log_path = sys.argv[1:4]
log_lock = threading.Lock()
expected_basic = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


def log(kind, target, admitted):
    with log_lock, open(log_path, "a") as out:
        out.write(f"{kind} {target} {'admitted' if admitted else 'refused'}\n")


def receive_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def pump(source, sink):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            sink.sendall(data)
    except OSError:
        pass
    for sock in (source, sink):
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(client, host, port):
    upstream = socket.create_connection((host, port))
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
    pump(client, upstream)
    upstream.close()


def serve_socks(client):
    # The version byte has been read.
    method_count = receive_exactly(client, 1)[0]
    methods = receive_exactly(client, method_count)
    if 2 not in methods:
        log("socks", "-", False)
        client.sendall(b"\x05\xff")
        return
    client.sendall(b"\x05\x02")
    _, name_length = receive_exactly(client, 2)
    given_user = receive_exactly(client, name_length).decode("latin-1")
    password_length = receive_exactly(client, 1)[0]
    given_password = receive_exactly(client, password_length).decode("latin-1")
    if (given_user, given_password) != (user, password):
        log("socks", "-", False)
        client.sendall(b"\x01\x01")
        return
    client.sendall(b"\x01\x00")
    _, command, _, address_type = receive_exactly(client, 4)
    if address_type == 1:
        host = socket.inet_ntoa(receive_exactly(client, 4))
    elif address_type == 3:
        host = receive_exactly(client, receive_exactly(client, 1)[0]).decode("latin-1")
    else:
        host = socket.inet_ntop(socket.AF_INET6, receive_exactly(client, 16))
    port = int.from_bytes(receive_exactly(client, 2), "big")
    log("socks", f"{host}:{port}", command == 1)
    if command != 1:
        client.sendall(b"\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00")
        return
    client.sendall(b"\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00")
    relay(client, host, port)


def serve_connect(client, first):
    for request_line, fields in request_heads(client, first):
        method, target = request_line[:2]
        authorization = fields.get("proxy-authorization", "")
        admitted = method == "CONNECT" and authorization == expected_basic
        log("connect", target, admitted)
        if admitted:
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            host, _, port = target.rpartition(":")
            relay(client, host, int(port))
            return
        client.sendall(b"HTTP/1.1 407 Proxy Authentication Required\r\n"
                       b"Proxy-Authenticate: Basic realm=\"tunnel\"\r\nContent-Length: 0\r\n\r\n")


def serve(client):
    try:
        first = client.recv(1)
        if first == b"\x05":
            serve_socks(client)
        elif first:
            serve_connect(client, first)
    except (OSError, ValueError):
        pass
    finally:
        client.close()


serve_forever(serve)
