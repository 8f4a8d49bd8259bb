#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the demo firmware image in the section-dump text form the application embeds.

The image is our own: deterministic filler shaped like code and data, with gaps that stay
0xFF. Usage: tools/make_demo_firmware.py > resources/firmware/demo.dump
"""
import random

SECTIONS = [  # name, start, size (multiples of 16 so that every data line is full)
    (".vectors", 0x0000, 0x0040),
    (".text", 0x0040, 0x4DC0),
    (".rodata", 0x5000, 0x0800),
    (".data", 0x5C00, 0x0400),
]


def main():
    rng = random.Random(20261215)
    print("ostrimo-demo.elf:     file format elf32-littlearm")
    print()
    for name, start, size in SECTIONS:
        print(f"Contents of section {name}:")
        for addr in range(start, start + size, 16):
            data = bytes(rng.randrange(256) for _ in range(16))
            groups = " ".join(data[i:i + 4].hex() for i in range(0, 16, 4))
            text = "".join(chr(b) if 32 <= b < 127 else "." for b in data)
            print(f" {addr:04x} {groups}  {text}")


if __name__ == "__main__":
    main()
