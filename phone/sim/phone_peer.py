#!/usr/bin/python3
"""A phone written from phone/PROTOCOL.md alone, with python3-cryptography.

It shares no code with the desktop, so a mistake made alike on both sides of
the C++ code shows here as a failed handshake or a frame that does not open.

Driven line by line on standard input; each command answers one line:
    pair <link> <device_id> <name…>   "paired <device key>" once `paired` and
                                      `features` arrived
    connect <host> <port> <device_id> <device key>
                                      "ok" once `features` arrived
    send <json>                       seals and writes one message: "ok"
    recv [ms]                         "message <json>", "error closed", "error timed out"
    ping [ms]                         sends ping, waits for pong: "ok"
    send-file <id> <path> [name]      file_start, pieces of 46,080 bytes and
                                      file_end: "ok"
    recv-file <path> [ms]             takes the next file the desktop sends
                                      (other messages are passed over) and
                                      writes it: "file <name> <size> <mime>"
    close                             "ok"
Failures answer "error <text>".
"""

import base64
import hashlib
import hmac
import json
import os
import socket
import struct
import sys
import urllib.parse

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

SEALING_LABEL = b"pivra-phone-v1"
HELLO_LABEL = b"pivra-hello-v1"
WELCOME_LABEL = b"pivra-welcome-v1"
PHONE_TO_DESKTOP = b"pivra-v1 sealing phone->desktop"
DESKTOP_TO_PHONE = b"pivra-v1 sealing desktop->phone"
DESKTOP_FEATURES = ["battery", "reply", "ring", "share", "files"]


class PeerError(Exception):
    pass


def b64_encode(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def b64_decode(text):
    if "=" in text or any(c in text for c in "+/ \n"):
        raise PeerError("bad Base64")
    data = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    if b64_encode(data) != text:
        raise PeerError("bad Base64")
    return data


def mac(key, *parts):
    return hmac.new(key, b"\x00".join(parts), hashlib.sha256).digest()


def hkdf(key, salt, info):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(key)


def nonce_for(counter):
    return b"\x00\x00\x00\x00" + struct.pack(">Q", counter)


class Phone:
    def __init__(self):
        self.sock = None
        self.buffer = b""

    def open(self, host, port):
        self.close()
        self.sock = socket.create_connection((host, int(port)), timeout=10)
        self.buffer = b""

    def close(self):
        if self.sock is not None:
            self.sock.close()
        self.sock = None

    def write_frame(self, payload):
        self.sock.sendall(struct.pack(">I", len(payload)) + payload)

    def read_exactly(self, size, timeout):
        self.sock.settimeout(timeout)
        while len(self.buffer) < size:
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                raise PeerError("timed out")
            except (ConnectionResetError, BrokenPipeError):
                raise PeerError("closed")
            if not chunk:
                raise PeerError("closed")
            self.buffer += chunk
        data, self.buffer = self.buffer[:size], self.buffer[size:]
        return data

    def read_frame(self, timeout=10.0):
        (length,) = struct.unpack(">I", self.read_exactly(4, timeout))
        if length == 0 or length > 65536:
            raise PeerError("invalid frame")
        return self.read_exactly(length, timeout)

    def handshake(self, device_id, name, key, pairing):
        phone_nonce = os.urandom(16)
        hello = {
            "type": "hello",
            "v": 1,
            "device_id": device_id,
            "device_name": name,
            "pairing": pairing,
            "nonce": b64_encode(phone_nonce),
            "proof": b64_encode(mac(key, HELLO_LABEL, device_id.encode(), phone_nonce)),
        }
        self.write_frame(json.dumps(hello, separators=(",", ":")).encode())
        welcome = json.loads(self.read_frame())
        if welcome.get("type") != "welcome" or welcome.get("v") != 1:
            raise PeerError("not a Welcome")
        desktop_nonce = b64_decode(welcome["nonce"])
        expected = mac(key, WELCOME_LABEL, device_id.encode(), phone_nonce, desktop_nonce)
        if not hmac.compare_digest(expected, b64_decode(welcome["proof"])):
            raise PeerError("the desktop's proof is wrong")
        salt = phone_nonce + desktop_nonce
        self.send_key = ChaCha20Poly1305(hkdf(key, salt, PHONE_TO_DESKTOP))
        self.receive_key = ChaCha20Poly1305(hkdf(key, salt, DESKTOP_TO_PHONE))
        self.send_counter = 0
        self.receive_counter = 0

    def send(self, text):
        sealed = self.send_key.encrypt(nonce_for(self.send_counter), text.encode(), SEALING_LABEL)
        self.send_counter += 1
        self.write_frame(sealed)

    def receive(self, timeout=10.0):
        sealed = self.read_frame(timeout)
        plain = self.receive_key.decrypt(nonce_for(self.receive_counter), sealed, SEALING_LABEL)
        self.receive_counter += 1
        return plain.decode()

    def expect_features(self):
        features = json.loads(self.receive())
        if features != {"type": "features", "features": DESKTOP_FEATURES}:
            raise PeerError("expected the desktop's features, got %r" % features)


PIECE = 46080


def send_file(phone, transfer_id, path, name):
    size = os.path.getsize(path)
    phone.send(json.dumps({"type": "file_start", "id": transfer_id, "name": name, "size": size},
                          separators=(",", ":")))
    offset = 0
    with open(path, "rb") as source:
        while True:
            piece = source.read(PIECE)
            if not piece:
                break
            phone.send(json.dumps({"type": "file_chunk", "id": transfer_id, "offset": offset,
                                   "data": b64_encode(piece)}, separators=(",", ":")))
            offset += len(piece)
    phone.send(json.dumps({"type": "file_end", "id": transfer_id}, separators=(",", ":")))


def receive_file(phone, path, timeout):
    start = None
    received = 0
    with open(path, "wb") as target:
        while True:
            message = json.loads(phone.receive(timeout))
            kind = message.get("type")
            if kind == "file_start" and start is None:
                start = message
            elif start is None or message.get("id") != start["id"]:
                continue
            elif kind == "file_chunk":
                if message["offset"] != received:
                    raise PeerError("piece at %d, expected %d" % (message["offset"], received))
                piece = b64_decode(message["data"])
                if len(piece) > PIECE:
                    raise PeerError("a piece of %d bytes" % len(piece))
                target.write(piece)
                received += len(piece)
            elif kind == "file_end":
                if received != start["size"]:
                    raise PeerError("%d of %d bytes" % (received, start["size"]))
                return "file %s %d %s" % (start["name"], received, start.get("mime") or "-")
            elif kind == "file_cancel":
                raise PeerError("cancelled " + message.get("reason", ""))


def read_link(link):
    parts = urllib.parse.urlsplit(link)
    if parts.scheme != "pivra" or parts.netloc != "pair":
        raise PeerError("not a pairing link")
    query = dict(urllib.parse.parse_qsl(parts.query, strict_parsing=True))
    if query.get("v") != "1":
        raise PeerError("unknown link version")
    secret = b64_decode(query["secret"])
    if len(secret) != 32:
        raise PeerError("the secret is not 32 bytes")
    return query["hosts"], int(query["port"]), secret


def run(phone, line):
    command, _, rest = line.partition(" ")
    if command == "pair":
        link, device_id, name = (rest.split(" ", 2) + [""])[:3]
        host, port, secret = read_link(link)
        phone.open(host, port)
        phone.handshake(device_id, name, secret, True)
        paired = json.loads(phone.receive())
        if paired.get("type") != "paired" or len(b64_decode(paired["device_key"])) != 32:
            raise PeerError("expected paired, got %r" % paired)
        phone.expect_features()
        return "paired " + paired["device_key"]
    if command == "connect":
        host, port, device_id, key = rest.split(" ")
        phone.open(host, port)
        phone.handshake(device_id, "", b64_decode(key), False)
        phone.expect_features()
        return "ok"
    if command == "send":
        phone.send(rest)
        return "ok"
    if command == "recv":
        return "message " + phone.receive(int(rest or 10000) / 1000)
    if command == "ping":
        phone.send('{"type":"ping"}')
        while json.loads(phone.receive(int(rest or 10000) / 1000)) != {"type": "pong"}:
            pass
        return "ok"
    if command == "send-file":
        transfer_id, path, name = (rest.split(" ", 2) + [""])[:3]
        send_file(phone, transfer_id, path, name or os.path.basename(path))
        return "ok"
    if command == "recv-file":
        path, _, limit = rest.partition(" ")
        return receive_file(phone, path, int(limit or 10000) / 1000)
    if command == "close":
        phone.close()
        return "ok"
    return "error unknown command"


def main():
    phone = Phone()
    for line in sys.stdin:
        line = line.rstrip("\n")
        if not line:
            continue
        try:
            reply = run(phone, line)
        except PeerError as error:
            reply = "error %s" % error
        except Exception as error:  # a malformed answer of the desktop
            reply = "error %s: %s" % (type(error).__name__, error)
        print(reply, flush=True)


if __name__ == "__main__":
    main()
