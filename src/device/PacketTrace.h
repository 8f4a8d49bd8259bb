// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Trace lines about packets, written to the log of the request's log target.

#include <QObject>
#include <string>

#include "device/DevicePacket.h"

namespace ostrimo::device {

// The hex dump line of a request frame's header.
std::string RawPacketDump(const Frame& frame);

// The request line a document request gets when packet tracing is on (2000, 2001, 2006, 2007,
// 2009 by command). Nothing is written while packet tracing is off.
void TraceRequest(const DevicePacket& packet, QObject* log);
// Trace 2002 for a good reply, when packet tracing is on.
void TraceReply(const DevicePacket& packet, QObject* log);
// Trace 2008 for a released document request, when packet tracing is on.
void TraceReleased(const DevicePacket& packet, QObject* log);

}  // namespace ostrimo::device
