#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into fuzz/corpus/<target>/.

The seeds are small and made here, so that they can be read and remade:
run `python3 fuzz/make_corpus.py` after changing this script. The inputs
that long runs merged into those folders stay as they are.
"""
import os

RECORD_SIZE = 5610
# Offset and width of each field of a record, terminator included.
LAYOUT = {
    "Autore": (0, 51), "Titolo": (51, 121), "Data": (172, 11), "Luogo": (183, 51),
    "Testo": (234, 5001), "Destinatario": (5235, 121), "Note": (5356, 251), "Completato": (5607, 3),
}


def record(**fields):
    data = bytearray(RECORD_SIZE)
    for name, value in fields.items():
        offset, width = LAYOUT[name]
        data[offset:offset + min(len(value), width)] = value[:width]
    return bytes(data)


PAGE = record(Autore=b"Mario Rossi", Titolo=b"Una giornata al mare", Data=b"12/08/2024",
              Luogo=b"Rimini", Testo=b"Caro diario,\r\noggi \xe8 stata una bella giornata.",
              Destinatario=b"Anna", Note=b"da rileggere \x80", Completato=b"S\xec")
# Every field full, without terminators.
FULL = bytes((65 + i % 26) for i in range(RECORD_SIZE))
BLANKS = record(Autore=b"   ", Titolo=b"\t\x01 x \x1f", Data=b" 1/1/2000 ", Note=b"  ", Completato=b" No ")

SEEDS = {
    "record": {
        "page": PAGE, "full": FULL, "blanks": BLANKS, "short": b"A\x00", "high": bytes(range(0x80, 0x100)),
    },
    "summaryline": {
        "page": PAGE, "full": FULL, "blanks": BLANKS, "short": b"A\x00", "high": bytes(range(0x80, 0x100)),
    },
    "scan": {
        "empty": b"", "one": PAGE, "two": PAGE + BLANKS, "same-line": PAGE + PAGE,
        "piece": PAGE + b"resto", "short": b"meno di una scheda",
        # Three pages and a piece whose last four bytes say where the file
        # is cut while it is scanned: low and high byte of the new length,
        # the page being looked at, where the visitor stops.
        "cut-first": PAGE + BLANKS + PAGE + bytes([(5710 & 0xFF), 5710 >> 8, 1, 0]),
        "cut-second": PAGE + BLANKS + PAGE + bytes([(11227 & 0xFF), 11227 >> 8, 2, 0]),
        "cut-last": PAGE + BLANKS + PAGE + bytes([7, 0, 3, 0]),
    },
    "codepage": {
        "ascii": b"Caro diario", "high": bytes(range(0x80, 0x100)), "all": bytes(range(256)),
        "utf8": "Perché più però € “virgolette” – ŠŽ ő 𝄞".encode("utf-8"),
        "utf16": "Città € ő \ud834".encode("utf-16-le", "surrogatepass"),
    },
    "inifile": {
        "replace": b"\x00\x03nuova\x00[Accesso]\r\nValore=vecchia\r\n[Impostazioni]\r\nAutore = Mario\r\n",
        "add-key": b"\x02\x00valore\x00; commento\n[accesso]\nValore=x\n\n[Altro]\nk=v",
        "add-section": b"\x05\x04\"tra virgolette\"\x00[Impostazioni]\rAutore=Anna\rLuogo=Roma",
        "blanks": b"\x03\x00  spazi  \x00\xef\xbb\xbf[IMPOSTAZIONI]\r\n  autore  =  \"  x  \"  \r\nautore=due\r\n",
        "cp1252": b"\x84\x01caff\xe8\x00[Accesso]\r\nValore=\xe8\r\n",
        "empty": b"\x00\x00\x00",
    },
    "crypt": {
        "hex": b"5A3C00FF", "lower": b"a1b2c3d4e5f6", "odd": b"ABC", "bad": b"12G4", "text": b"password",
        "empty": b"",
    },
    "password": {
        "empty": b"",
        "legacy": b"0B2E4F7A\r\n",
        "bad-pair": b"0B2E4Z7A",
        "hash": b"$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\r\n",
        "costly": b"$argon2id$v=19$m=4294967295,t=4294967295,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA",
        "lanes": b"$argon2id$v=19$m=65536,t=2,p=4$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA",
        "quoted": b"\"  $argon2i$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA  \"",
    },
}


def scrambled(text):
    """The older scrambled form of a password (the program's own rule)."""
    key, out = 0x5A3C, []
    for c in text:
        s = (c & 0xFF) ^ (key >> 8)
        out.append("%02X" % s)
        key = ((s + key) * 0xC1D5 + 0x2E47) & 0xFFFF
    return "".join(out).encode()


SEEDS["password"]["legacy"] = scrambled(b"OMBRIVO") + b"\r\n"
SEEDS["password"]["legacy-lower"] = scrambled(b"  segreto ")


class Provider:
    """Lays out an input the way libFuzzer's FuzzedDataProvider reads it:
    texts from the front (a backslash doubled, a backslash and another byte
    ending the text), numbers from the back, most significant byte first."""

    def __init__(self):
        self.front, self.back = bytearray(), bytearray()

    def number(self, value, low, high):
        span, count = high - low, 0
        while count < 8 and (span >> (8 * count)) > 0:
            count += 1
        self.back += (value - low).to_bytes(count, "big") if count else b""
        return self

    def byte(self, value):
        return self.number(value, 0, 255)

    def text(self, data, most):
        """A text of at most `most` bytes; one that long needs no end mark."""
        data = data[:most]
        self.front += data.replace(b"\\", b"\\\\") + (b"\\;" if len(data) < most else b"")
        return self

    def typed(self, text, most):
        """A text typed by the user: Latin-1 bytes, or UTF-16 when it holds more."""
        try:
            return self.byte(200).text(text.encode("latin-1"), most)
        except UnicodeEncodeError:
            return self.byte(0).text(text.encode("utf-16-le", "surrogatepass"), 2 * most)

    def pages(self, pages, most):
        """Pages as the targets build them: each a dict of field texts; the
        key "copy" starts it as a copy of the page before."""
        self.number(len(pages), 0, most)
        for page in pages:
            fields = [(name, value) for name, value in page.items() if name != "copy"]
            self.byte((0x80 if page.get("copy") else 0) | max(len(fields) - 1, 0))
            for name, value in fields or [("Autore", b"")]:
                self.number(list(LAYOUT).index(name), 0, 7).text(value, LAYOUT[name][1])
        return self

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def provided(build):
    provider = Provider()
    build(provider)
    return provider.bytes()


DIARY = [
    {"Autore": b"Ufficio tecnico", "Titolo": b"Gita al lago", "Data": b"05/03/2014", "Note": b"pioggia & <vento>",
     "Completato": b"No"},
    {"Autore": b"Mario Rossi", "Titolo": b"Una giornata al mare", "Data": b"12/08/2024", "Luogo": b"Rimini",
     "Destinatario": b"Anna", "Note": b"da rileggere \x80", "Completato": b"S\xec"},
    {"copy": True, "Completato": b" No "},
    {"Autore": b"  spazi  ", "Titolo": b"\t\x01 x \x1f", "Data": b" 1/1/2000 ", "Note": b"=1+1", "Completato": b"no"},
]
FULL_FIELDS = {"Autore": b"A" * 51, "Titolo": b"T" * 121, "Note": b"&" * 251, "Completato": b"Si!"}

SEEDS["export"] = {
    "diary": provided(lambda p: p.pages(DIARY, 6).number(0, 0, 6)),
    "empty": provided(lambda p: p.pages([], 6)),
    "full": provided(lambda p: p.pages([FULL_FIELDS], 6).number(0, 0, 6)),
    "edits": provided(lambda p: p.pages(DIARY[:2], 6).number(3, 0, 6)
                      .number(0, 0, 1).number(1, 0, 7).typed("  Caffè & <latte> €  ", 300)
                      .number(1, 0, 1).number(6, 0, 7).typed("𝄞 Ω \ud800 ő", 300)
                      .number(0, 0, 1).number(3, 0, 7).typed("sola lettura", 300)),
    "blank-edit": provided(lambda p: p.pages(DIARY[:1], 6).number(1, 0, 6).number(2, 0, 7).typed("   ", 300)),
}
SEEDS["search"] = {
    "author": provided(lambda p: [p.typed(t, 24) for t in ("UFFICIO", "", "", "", "", "")] and p.pages(DIARY, 8)),
    "blank-title": provided(lambda p: [p.typed(t, 24) for t in ("ufficio", " ", "", "", "", "")] and p.pages(DIARY, 8)),
    "date": provided(lambda p: [p.typed(t, 24) for t in ("", "", "/03/", "", "", "")] and p.pages(DIARY, 8)),
    "accent": provided(lambda p: [p.typed(t, 24) for t in ("", "", "", "", "", "\x80 È")] and p.pages(DIARY, 8)),
    "none": provided(lambda p: [p.typed(t, 24) for t in ("", "", "", "", "", "")] and p.pages(DIARY, 8)),
}
SEEDS["listfilter"] = {
    "note": provided(lambda p: p.pages(DIARY, 8).byte(2).typed("note", 16).byte(0).byte(0).byte(0).byte(0)),
    "new-text": provided(lambda p: p.pages(DIARY, 8).byte(3).number(2, -1, 3).typed("MARIO", 16).byte(2).typed("lago", 16)),
    "nowhere": provided(lambda p: p.pages(DIARY, 8).byte(2).typed("nessuna", 16).byte(0)),
    "empty": provided(lambda p: p.pages([], 8).byte(2).typed("x", 16)),
}
SEEDS["recall"] = {
    "line": provided(lambda p: p.pages(DIARY, 8).byte(0)),
    "shared": provided(lambda p: p.pages(DIARY, 8).byte(1 + 2 * 3)),
    "blanks": provided(lambda p: p.pages(DIARY, 8).byte(3)),
    "text": provided(lambda p: p.pages(DIARY, 8).byte(250).typed("Data: 05/03/2014", 400)),
}
WORDS = ("Il lago era calmo e la barca scivolava piano tra le canne mentre il sole scendeva dietro i monti "
         "della valle.\r\n\r\n" + "x" * 150 + "\nparole\u00adcon\u00adtrattini\u00admorbidi\x01\x02\t fine")
SEEDS["wrap"] = {
    "words": provided(lambda p: p.number(0, 0, 5).number(695, 60, 1100).byte(0).number(0, 0, 2).typed(WORDS, 600)),
    "narrow": provided(lambda p: p.number(3, 0, 5).number(80, 60, 1100).byte(128).number(2, 0, 2).typed(WORDS, 600)),
    "summary": provided(lambda p: p.number(4, 0, 5).number(1031, 60, 1100).byte(0).number(0, 0, 2)
                        .typed("Data: 05/03/2014  Autore: Ufficio tecnico" + " " * 15 + "  Note: pioggia", 600)),
    "wide-text": provided(lambda p: p.number(5, 0, 5).number(200, 60, 1100).byte(0).number(1, 0, 2)
                          .typed("𝄞 Città ő ∑ \u2028 due", 600)),
}
# Header: pages, page saved, own journal (even) or the rest as a journal,
# torn sectors (two bytes), change to the archive, change to the journal,
# where the change falls; then the bytes the pages are made of.
SEEDS["journal"] = {
    "whole-old": bytes([0, 0, 0, 0, 0, 0, 0, 0]) + b"pagina",
    "torn": bytes([2, 1, 0, 0x3C, 0x00, 0, 0, 0]) + b"pagina strappata",
    "all-new": bytes([1, 1, 0, 0xFF, 0x0F, 0, 0, 0]) + b"nuova",
    "backup": bytes([2, 2, 0, 0x01, 0x00, 3, 0, 9]) + b"copia",
    "shorter": bytes([2, 2, 0, 0x00, 0x00, 1, 0, 0]) + b"corto",
    "journal-cut": bytes([1, 0, 0, 0x00, 0x00, 0, 1, 200]) + b"giornale",
    "journal-flip": bytes([1, 0, 0, 0x00, 0x00, 0, 2, 17]) + b"giornale",
    "raw": bytes([0, 0, 1, 0, 0, 0, 0, 0]) + b"OMBJRNL2" + bytes(64),
}
# Page number, what the field is (the input, sealed, sealed and changed,
# opened as another page), where the change falls (two bytes, little
# endian: the place in the field, then the bit); then the text.
SEEDS["sealed"] = {
    "raw": bytes([0, 0, 0, 0]) + PAGE[234:600],
    "sealed": bytes([2, 1, 0, 0]) + b"Caro diario,\r\noggi \xe8 stata una bella giornata.",
    "changed": bytes([3, 2, 77, 0]) + b"testo riservato",
    "last-byte": bytes([1, 2]) + (5000).to_bytes(2, "little") + b"x",
    "far-bit": bytes([1, 2]) + (7 * 5001 + 4321).to_bytes(2, "little") + b"testo",
    "moved": bytes([4, 3, 1, 0]) + b"pagina spostata",
    "long": bytes([0, 1, 0, 0]) + bytes(range(1, 256)) * 20,
}
# A real key file (odd first byte) changed where the second byte says, or
# the rest as a key file of its own.
SEEDS["keyfile"] = {
    "real": bytes([1, 0]),
    "real-changed": bytes([1, 40]),
    "real-two-slots": bytes([3, 0]),
    "real-two-slots-changed": bytes([3, 150]),
    "header": bytes([0, 0]) + b"OMBKEY\x01\x00\x01" + bytes(7) + bytes(104),
    "two-slots": bytes([0, 0]) + b"OMBKEY\x01\x00\x02" + bytes(7) + bytes(208),
    "short": bytes([0, 0]) + b"OMBKEY",
}


def main():
    # Only the named seeds are written: the inputs that long runs merged in
    # (named by their hash) stay, so that a run starts where the last ended.
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for target, seeds in SEEDS.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
