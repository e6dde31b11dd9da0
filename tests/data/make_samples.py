#!/usr/bin/python3
"""Writes the encrypted sample diary of tests/data/: sample.dia and its key
file sample.dia-key.

Every other test of the encrypted diaries writes its files with the program
and reads them back with it, so a change to the formats passes them all while
every encrypted diary already on a disk stops opening. These bytes are made
here, with libsodium through Debian's python3-nacl and none of the program's
code, from the formats as written down (the key file in
src/access/DiaryKey.h, the sealed field in src/storage/ReservedCipher.h, the
record in src/storage/Record.h); tst_samples opens them with the program.

    apt-get install python3-nacl
    /usr/bin/python3 tests/data/make_samples.py

The program draws the data key, the salt and the nonces at random; here they
are fixed, so that running the script again writes the same bytes. The tests
never run it: they read the committed files.
"""
import os
import struct

from nacl import bindings as sodium

HERE = os.path.dirname(os.path.abspath(__file__))

# As typed at the access window; what derives the wrapping key is its
# comparison form: a-z turned into A-Z, nothing else, then trimmed of every
# character up to the space. UTF-8 goes to Argon2id.
TYPED_PASSWORD = "  perché no  "
PAGE_NUMBER = 1

# The page, as the editor shows it.
FIELDS = {
    "Autore": "Giulia Ferrè",
    "Titolo": "Una giornata al mare",
    "Data": "14/07/2023",
    "Luogo": "Cesenatico",
    "Destinatario": "a me stessa",
    "Note": "Da rileggere l'estate prossima",
}
# Line breaks stored as CR LF; it ends in the euro sign, 0x80 in
# Windows-1252, the same byte that starts the padding.
RESERVED_TEXT = "Caro diario,\r\noggi il mare era calmo e l'acqua più calda del solito.\r\nIl gelato è costato 3 €"
COMPLETED = "Sì"

# Fixed in place of random draws (see above).
DATA_KEY = bytes(range(0x40, 0x60))
SALT = bytes(range(0xA0, 0xB0))
KEY_NONCE = bytes(range(0x10, 0x28))
TEXT_NONCE = bytes(range(0xC0, 0xD8))

# The record: 5610 bytes, offset and width of each field with its zero.
RECORD_SIZE = 5610
LAYOUT = {
    "Autore": (0, 51), "Titolo": (51, 121), "Data": (172, 11), "Luogo": (183, 51),
    "Testo": (234, 5001), "Destinatario": (5235, 121), "Note": (5356, 251), "Completato": (5607, 3),
}

# The key file: a 16-byte header, then one slot of 104 bytes.
KEY_MAGIC = b"OMBKEY"
KEY_VERSION = 1
OPSLIMIT = sodium.crypto_pwhash_argon2id_OPSLIMIT_MIN
MEMLIMIT = sodium.crypto_pwhash_argon2id_MEMLIMIT_MIN

# The sealed field: a zero byte, the tag, the nonce, the ciphertext of the
# padded text with its MAC, and a last zero byte.
TEXT_TAG = b"OMC1"
FIELD_SIZE = LAYOUT["Testo"][1]
MAC_SIZE = sodium.crypto_aead_xchacha20poly1305_ietf_ABYTES
PADDED_SIZE = FIELD_SIZE - 1 - len(TEXT_TAG) - len(TEXT_NONCE) - MAC_SIZE - 1


def comparison_form(typed):
    upper = "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in typed)
    return upper.strip("".join(chr(code) for code in range(33)))


def key_file():
    header = KEY_MAGIC + struct.pack("<H", KEY_VERSION) + bytes([1]) + bytes(7)
    parameters = struct.pack("<QQ", OPSLIMIT, MEMLIMIT) + SALT + KEY_NONCE
    wrapping_key = sodium.crypto_pwhash_alg(
        32, comparison_form(TYPED_PASSWORD).encode("utf-8"), SALT, OPSLIMIT, MEMLIMIT,
        sodium.crypto_pwhash_ALG_ARGON2ID13)
    associated = KEY_MAGIC + struct.pack("<H", KEY_VERSION) + parameters
    wrapped = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(DATA_KEY, associated, KEY_NONCE, wrapping_key)
    data = header + parameters + wrapped
    assert len(data) == 16 + 104
    return data


def sealed_field():
    text = RESERVED_TEXT.encode("cp1252")
    # ISO/IEC 7816-4: 0x80, then zeros up to the one size.
    padded = text + b"\x80" + bytes(PADDED_SIZE - len(text) - 1)
    assert len(padded) == PADDED_SIZE
    associated = TEXT_TAG + struct.pack("<I", PAGE_NUMBER)
    cipher = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(padded, associated, TEXT_NONCE, DATA_KEY)
    field = b"\0" + TEXT_TAG + TEXT_NONCE + cipher + b"\0"
    assert len(field) == FIELD_SIZE
    return field


def record():
    data = bytearray(RECORD_SIZE)
    texts = dict(FIELDS, Completato=COMPLETED)
    for name, text in texts.items():
        offset, width = LAYOUT[name]
        encoded = text.encode("cp1252")
        assert len(encoded) < width
        data[offset:offset + len(encoded)] = encoded
    offset, width = LAYOUT["Testo"]
    data[offset:offset + width] = sealed_field()
    return bytes(data)


def main():
    for name, data in (("sample.dia", record()), ("sample.dia-key", key_file())):
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
