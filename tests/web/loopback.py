"""What the test servers of this folder share: a listener on loopback and request heads."""
import socket
import threading


def serve_forever(serve):
    """Listens on an ephemeral 127.0.0.1 port, prints the port, then hands each connection to
    `serve` on a thread of its own, until the process is killed."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


def request_heads(sock, buffer=b""):
    """Yields each request head that arrives on `sock` (after the bytes in `buffer`) as the
    words of its request line and its header fields, names in lower case (the last of a
    repeated name wins). Bodies are not read. Ends when the peer closes the connection."""
    while True:
        while b"\r\n\r\n" not in buffer:
            data = sock.recv(65536)
            if not data:
                return
            buffer += data
        head, buffer = buffer.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        fields = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            fields[name.strip().lower()] = value.strip()
        yield lines[0].split(" "), fields
