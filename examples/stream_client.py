#!/usr/bin/env python3
"""Follows the XML data stream of one Ostrimo sensor window and prints each sweep.

Ostrimo serves the sweeps of a sensor window whose Service Port (communications page, XML Setup)
is NAME on a local socket: $XDG_RUNTIME_DIR/ostrimo/NAME, or /tmp/ostrimo-UID/NAME when there is
no runtime directory. The stream is an XML declaration followed by one <Data> element per sweep:

    <Data LowMass="1" HighMass="100" SamplesPerAMU="10" Units="Torr" PiraniPressure="..."
          TotalPressure="..." FilamentStatus="1" Sample="0">
    <Sample Value="1.2e-09"/>
    ...
    </Data>

Usage: stream_client.py [NAME | --socket PATH] [--sweeps N] [--wait SECONDS]
One client at a time: a second client waits until the first one has gone.
"""

import argparse
import os
import re
import socket
import sys
import time

ATTRIBUTE = re.compile(r'(\w+)="([^"]*)"')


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


def lines(client):
    """The stream's lines, as they arrive."""
    pending = b""
    while True:
        chunk = client.recv(65536)
        if not chunk:
            return
        pending += chunk
        *complete, pending = pending.split(b"\n")
        for line in complete:
            yield line.decode("ascii", "replace").strip()


def print_sweep(number, header, values):
    low, high = int(header["LowMass"]), int(header["HighMass"])
    per_amu = int(header["SamplesPerAMU"])
    first = int(header["Sample"])
    peak = max(range(len(values)), key=values.__getitem__) if values else None
    text = "sweep %d: masses %d-%d, %d samples from sample %d, total pressure %s %s" % (
        number, low, high, len(values), first, header["TotalPressure"], header["Units"])
    if peak is not None:
        # Samples are spaced 1/SamplesPerAMU apart from the low mass on.
        mass = low + (first + peak) / per_amu
        text += ", largest %g at %.1f amu" % (values[peak], mass)
    print(text, flush=True)


def main():
    parser = argparse.ArgumentParser(description="Print each sweep of an Ostrimo XML stream.")
    parser.add_argument("name", nargs="?", default="ostrimo", help="the Service Port name")
    parser.add_argument("--socket", help="the socket's path (instead of NAME)")
    parser.add_argument("--sweeps", type=int, default=0, help="stop after this many sweeps")
    parser.add_argument("--wait", type=float, default=0, help="seconds to wait for the stream")
    args = parser.parse_args()

    client = connect(args.socket or socket_path(args.name), args.wait)
    header, values, count = None, [], 0
    for line in lines(client):
        if line.startswith("<Data "):
            header, values = dict(ATTRIBUTE.findall(line)), []
        elif line.startswith("<Sample ") and header is not None:
            values.append(float(ATTRIBUTE.findall(line)[0][1]))
        elif line == "</Data>" and header is not None:
            count += 1
            print_sweep(count, header, values)
            header = None
            if count == args.sweeps:
                return 0
    print("stream_client: the stream ended", file=sys.stderr)
    return 0 if args.sweeps == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
