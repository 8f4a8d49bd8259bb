// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the plant overview knows of every instrument that publishes under ostrimo/v1/: identity,
// status and since when, pressures and mass table channels with an hour of one-second history,
// the latest spectrum, the description and the latest events. Built from (topic, payload) pairs
// as they come from the broker; anything it cannot read (bad JSON, unknown topics, numbers that
// are not finite, oversized arrays) is ignored and counted. Memory is bounded per instrument
// and in the number of instruments. A plain value without widgets; GUI thread.

#include <QByteArray>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "publish/Payloads.h"
#include "publish/Topics.h"

namespace ostrimo::publish {

// One hour of history: 3,600 one-second slots of float (14,400 bytes per series, allocated with
// the first value). A second that receives several values keeps the last.
class SecondsHistory {
 public:
  static constexpr int kSeconds = 3600;
  void Add(std::int64_t second, float value);
  // The values of the count seconds up to and including endSecond, NaN where there is none.
  std::vector<float> Last(std::int64_t endSecond, int count) const;
  bool Empty() const { return slots_.empty(); }
  std::size_t Bytes() const { return slots_.capacity() * sizeof(float); }

 private:
  std::vector<float> slots_;
  std::int64_t newest_ = std::numeric_limits<std::int64_t>::min();
};

struct PlantChannel {
  double value = std::numeric_limits<double>::quiet_NaN();
  AlarmState alarm = AlarmState::Ok;
  SecondsHistory history;
};

struct PlantEvent {
  std::int64_t receivedMs = 0;
  std::string kind;
  QByteArray json;
};

struct PlantInstrument {
  std::string site, name;
  bool hasState = false;
  InstrumentState state = InstrumentState::Offline;
  std::int64_t stateSinceMs = 0;
  bool sinceExact = false;  // false: the state was retained, so it held already before then
  double total = std::numeric_limits<double>::quiet_NaN();
  double pirani = std::numeric_limits<double>::quiet_NaN();
  SecondsHistory totalHistory, piraniHistory;
  std::map<int, PlantChannel> channels;  // by channel number, from 1
  bool hasSpectrum = false;
  Spectrum spectrum;
  bool hasMeta = false;
  Meta meta;
  std::deque<PlantEvent> events;  // oldest first
  std::int64_t lastHeardMs = 0;
  // A new alarm or going offline asks for attention until acknowledged.
  bool attention = false;
  std::string attentionText;

  AlarmState WorstAlarm() const;
  // "sn1234 (RGA-200 #1234)" style: the topic name, then the model and serial when known.
  std::string Title() const;
  std::size_t Bytes() const;
};

// Something the user is to hear of: a new alarm or an instrument gone offline.
struct PlantNotice {
  int instrument = -1;
  bool offline = false;
  std::string text;  // the log line
};

struct PlantLimits {
  std::size_t maxInstruments = 5000;
  std::size_t maxEvents = 50;  // kept per instrument
  std::size_t maxSpectrumPoints = 65536;
  std::size_t maxEventBytes = 16384;
  std::size_t maxMetaBytes = 65536;
  int maxChannels = 64;
};

class PlantModel {
 public:
  explicit PlantModel(PlantLimits limits = {}) : limits_(limits) {}

  // Takes one message received at nowMs (milliseconds since 1970, UTC). Returns the index of the
  // instrument it changed, or -1 when it was ignored. New alarms and instruments going offline
  // are appended to notices.
  int Apply(const std::string& topic, const QByteArray& payload, bool retained, std::int64_t nowMs,
            std::vector<PlantNotice>* notices);

  int Size() const { return static_cast<int>(instruments_.size()); }
  const PlantInstrument& At(int index) const { return *instruments_[index]; }
  int Find(const std::string& site, const std::string& name) const;
  // Clears the instrument's request for attention.
  void Acknowledge(int index);
  std::uint64_t Ignored() const { return ignored_; }

 private:
  int Ignore() {
    ++ignored_;
    return -1;
  }
  int Instrument(const std::string& site, const std::string& name);
  int ApplyStatus(int at, const QByteArray& payload, bool retained, std::int64_t nowMs,
                  std::vector<PlantNotice>* notices);
  int ApplyChannel(int at, int channel, bool alarm, const QByteArray& payload, std::int64_t nowMs,
                   std::vector<PlantNotice>* notices);

  PlantLimits limits_;
  std::vector<std::unique_ptr<PlantInstrument>> instruments_;
  std::map<std::pair<std::string, std::string>, int> index_;
  std::uint64_t ignored_ = 0;
};

// Readers of the payloads; nullopt when the payload is not one.
std::optional<InstrumentState> ParseState(const QByteArray& payload);
std::optional<AlarmState> ParseAlarm(const QByteArray& payload);
std::optional<double> ParseNumber(const QByteArray& payload);
std::optional<Spectrum> ParseSpectrum(const QByteArray& payload, std::size_t maxPoints);
std::optional<Meta> ParseMeta(const QByteArray& payload);

// The overview as a table, one line per instrument in the model's order (CR LF line ends):
// site,instrument,serial,model,status,since,total_Pa,pirani_Pa,alarm,channels,last_sweep,attention
// "channels" lists "n=value alarm" separated by ";". Texts from the broker are quoted where they
// need it and kept from reading as formulas.
std::string PlantCsv(const PlantModel& model);

}  // namespace ostrimo::publish
