#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into fuzz/corpus/<target>/.

The seeds are small and made here, so that they can be read and remade:
run `python3 fuzz/make_corpus.py` after changing this script.
"""
import os
import shutil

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


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    shutil.rmtree(root, ignore_errors=True)
    for target, seeds in SEEDS.items():
        folder = os.path.join(root, target)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
