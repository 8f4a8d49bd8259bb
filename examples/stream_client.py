#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Follows the XML data stream of one Ostrimo sensor window and prints each sweep.

Ostrimo serves the sweeps of a sensor window whose Service Port (communications page, XML Setup)
is NAME on a local socket: $XDG_RUNTIME_DIR/ostrimo/NAME, or /tmp/ostrimo-UID/NAME when there is
no runtime directory. The stream is an XML declaration followed by one <Data> element per sweep,
for as long as the client stays connected:

    <?xml version="1.0" encoding="us-ascii"?>
    <Data LowMass="1" HighMass="100" SamplesPerAMU="10" Units="Torr" PiraniPressure="..."
          TotalPressure="..." FilamentStatus="1" Sample="0">
    <Sample Value="1.2e-09"/>
    ...
    </Data>
    <Data ...>

So the stream is not one XML document but a series of root elements, one per sweep. This client
feeds it to an incremental parser behind a root element of its own, so each sweep arrives as one
element. Sample="N" is the index in the sweep of the first value: a client that connects during a
sweep starts with that sweep's next chunk.

In a mass sweep the values are evenly spaced 1/SamplesPerAMU amu apart, and the point of an exact
mass number is in the middle of its group, so the sweep starts below LowMass:

    mass of value k = LowMass + (Sample + k - c) / SamplesPerAMU,  c = (SamplesPerAMU - 1) // 2

(with 10 samples per amu the first value lies 0.4 amu below LowMass). These are the masses the
graph draws and the data file records. Mass table and trend sweeps instead go round the enabled
rows of the mass table, and calibration sweeps are not streamed.

Usage: stream_client.py [NAME | --socket PATH] [--sweeps N] [--wait SECONDS] [--samples]
One client at a time: a second client waits until the first one has gone.
"""

import argparse
import os
import socket
import sys
import time
import xml.etree.ElementTree as ET


def socket_path(name):
    runtime = os.environ.get("XDG_RUNTIME_DIR")
    if runtime and os.path.isdir(runtime):
        return os.path.join(runtime, "ostrimo", name)
    return "/tmp/ostrimo-%d/%s" % (os.getuid(), name)


def connect(path, wait):
    """Connects to the stream, trying again until wait seconds have passed."""
    deadline = time.monotonic() + wait
    while True:
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            client.connect(path)
            return client
        except OSError as error:
            client.close()
            if time.monotonic() >= deadline:
                raise SystemExit("stream_client: cannot connect to %s: %s" % (path, error.strerror))
            time.sleep(0.2)


def sweeps(client):
    """Each <Data> element of the stream, complete with its samples, as it ends."""
    parser = ET.XMLPullParser(events=("start", "end"))
    pending, opened, root = b"", False, None
    while True:
        chunk = client.recv(65536)
        if not chunk:
            return
        if not opened:
            # Our own root goes right after the declaration, around all the sweeps to come.
            pending += chunk
            declaration, newline, rest = pending.partition(b"\n")
            if not newline:
                continue
            parser.feed(declaration + newline + b"<stream>\n" + rest)
            opened = True
        else:
            parser.feed(chunk)
        for event, element in parser.read_events():
            if root is None:
                root = element  # the start of our own root
            elif event == "end" and element.tag == "Data":
                yield element
                root.remove(element)  # a long run must not keep every sweep


def sample_mass(header, index):
    """The mass of the index-th value of a mass sweep (index counts from the sweep's start)."""
    per_amu = max(int(header["SamplesPerAMU"]), 1)
    return int(header["LowMass"]) + (index - (per_amu - 1) // 2) / per_amu


def print_sweep(number, data, with_samples):
    header = data.attrib
    values = [float(s.get("Value")) for s in data.iter("Sample")]
    first = int(header["Sample"])
    text = "sweep %d: masses %s-%s, %d samples from sample %d, total pressure %s %s" % (
        number, header["LowMass"], header["HighMass"], len(values), first,
        header["TotalPressure"], header["Units"])
    if values:
        peak = max(range(len(values)), key=values.__getitem__)
        text += ", largest %g at %.1f amu" % (values[peak], sample_mass(header, first + peak))
    print(text)
    if with_samples:
        for k, value in enumerate(values):
            print("%.3f %g" % (sample_mass(header, first + k), value))
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description="Print each sweep of an Ostrimo XML stream.")
    parser.add_argument("name", nargs="?", default="ostrimo", help="the Service Port name")
    parser.add_argument("--socket", help="the socket's path (instead of NAME)")
    parser.add_argument("--sweeps", type=int, default=0, help="stop after this many sweeps")
    parser.add_argument("--wait", type=float, default=0, help="seconds to wait for the stream")
    parser.add_argument("--samples", action="store_true",
                        help="after each sweep's line, print every value as: mass value")
    args = parser.parse_args()

    client = connect(args.socket or socket_path(args.name), args.wait)
    count = 0
    try:
        for data in sweeps(client):
            count += 1
            print_sweep(count, data, args.samples)
            if count == args.sweeps:
                return 0
    except ET.ParseError as error:
        raise SystemExit("stream_client: the stream is not readable XML: %s" % error)
    print("stream_client: the stream ended", file=sys.stderr)
    return 0 if args.sweeps == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
