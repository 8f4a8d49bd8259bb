// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String ids of the device layer's texts (platform/strings/device.inc): the packet link's trace
// lines. Constants only; any thread.

namespace ostrimo::device {

inline constexpr int kIdTraceSweepRequest = 2000;  // read_sweep_data with its sample range
inline constexpr int kIdTraceRequest = 2001;       // any other command, with its length
inline constexpr int kIdTraceReply = 2002;
inline constexpr int kIdTraceBaudRate = 2003;
inline constexpr int kIdTraceReplyError = 2004;     // the controller refused a command
inline constexpr int kIdTraceProgramBlock = 2005;   // one block of a firmware download
inline constexpr int kIdTraceParamsRequest = 2006;  // load_operating_params
inline constexpr int kIdTraceChecksumRequest = 2007;
inline constexpr int kIdTraceReleased = 2008;
inline constexpr int kIdTraceStatusRequest = 2009;  // start_sweep and get_operating_status
inline constexpr int kIdTraceNoOriginator = 2010;

}  // namespace ostrimo::device
