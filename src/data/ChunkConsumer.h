// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A converted chunk of a sweep as the outputs after the graph receive it, and the interface of
// those outputs. A chunk is made once on the GUI thread, right after conversion, and is never
// changed afterwards, so every consumer on the chunk worker thread may read it at any time.

#include <cstdint>
#include <memory>
#include <vector>

#include "data/DataRecorder.h"
#include "data/SweepOutputs.h"
#include "data/XmlDataItem.h"

namespace ostrimo::data {

struct Chunk {
  RecordKind kind = RecordKind::MassSweep;
  std::uint64_t sweep = 0;    // counts the sweeps of the document
  std::uint32_t start = 0;    // the sweep index of values[0]
  std::vector<float> values;  // the converted samples start .. start + size - 1
  bool record = false;        // for the data file
  bool stream = false;        // for the XML stream, with these fields
  XmlDataFields fields;
  bool recordingOn = false;   // FileRecordingOn when the chunk was converted
  MassSweepTiming massSweep;  // mass-sweep kinds: the lines' masses and times
  MassTableTiming massTable;  // mass-table kinds: the rows' masses and dwell times
  double elapsedBefore = 0;   // mass-table kinds: the sweep's seconds before this chunk
};

using ChunkPtr = std::shared_ptr<const Chunk>;

// One output fed with chunks, in the order they were converted. Every call arrives on the chunk
// worker thread; an implementation reports its own failures and returns.
class ChunkConsumer {
 public:
  virtual ~ChunkConsumer() = default;
  virtual void OnChunk(const ChunkPtr& chunk) = 0;
  // The last chunk of a sweep was handed over, or the cycle stopped.
  virtual void OnSweepEnded() = 0;
  // The outputs end: nothing more arrives.
  virtual void OnStop() = 0;
};

}  // namespace ostrimo::data
