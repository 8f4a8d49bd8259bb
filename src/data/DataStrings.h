// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// String ids of the data layer's texts (platform/strings/data.inc), the ones other layers show
// included. Constants only; any thread.

namespace ostrimo::data {

// Sweep processing.
inline constexpr int kIdTraceDatapoint = 241;
inline constexpr int kIdErrorShortChunk = 8500;
inline constexpr int kIdErrorChunkOutside = 8501;
inline constexpr int kIdErrorTooManyPoints = 8502;
inline constexpr int kIdErrorShortStatus = 8503;

// Pressure unit words and the mass table monitor's captions.
inline constexpr int kIdWordTorr = 243;
inline constexpr int kIdWordPascal = 244;
inline constexpr int kIdWordAmps = 245;
inline constexpr int kIdSeconds = 307;
inline constexpr int kIdMassTable = 308;
inline constexpr int kIdMassLabel = 309;

// Data file recording.
inline constexpr int kIdFilePrefix = 3001;
inline constexpr int kIdFileExtension = 3002;
inline constexpr int kIdFailedToOpen = 3005;
inline constexpr int kIdNowWriting = 3008;

// XML data stream.
inline constexpr int kIdUnableToCreatePipe = 289;
inline constexpr int kIdCreatePipe = 290;
inline constexpr int kIdStreamIoError = 292;
inline constexpr int kIdStreamCreated = 295;
inline constexpr int kIdStreamShuttingDown = 296;
inline constexpr int kIdListenerConnected = 297;
inline constexpr int kIdClientDisconnected = 299;
inline constexpr int kIdClientWriteError = 300;
inline constexpr int kIdCommunicationKilled = 301;
inline constexpr int kIdStartedDiscarding = 315;
inline constexpr int kIdDiscarded = 316;
inline constexpr int kIdTraceStreamWrite = 2011;
inline constexpr int kIdTraceStreamDeleted = 2012;
inline constexpr int kIdTraceNotListed = 2013;
inline constexpr int kIdFlushedWriting = 2014;
inline constexpr int kIdFlushedWritingMissing = 2015;
inline constexpr int kIdFlushedEnqueued = 2016;
inline constexpr int kIdFlushedEnqueuedMissing = 2017;
inline constexpr int kIdFlushedShutdown = 2018;

// Refusals and failures of the outputs.
inline constexpr int kIdStreamNameRefused = 8510;
inline constexpr int kIdUnableToSaveXml = 8511;

}  // namespace ostrimo::data
