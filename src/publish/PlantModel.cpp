// SPDX-License-Identifier: GPL-3.0-or-later
#include "publish/PlantModel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>

#include "platform/Format.h"

namespace ostrimo::publish {

using platform::Format;

namespace {

// Keeps a live picture of the instruments from the MQTT messages they publish, and writes it as a
// CSV table. PlantModel::Apply splits a topic into site, instrument and the rest, lets a reader
// check the payload, and only then finds or creates the instrument and stores the value. Status
// and alarm changes go through ApplyStatus and ApplyChannel, which also raise attention and add
// notices; attention stays until Acknowledge. Pressures and channel values also enter a per-second
// ring, where not-a-number marks a second without a value.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

std::int64_t SecondOf(std::int64_t ms) {
  // Rounds down for negative times too: -1 ms gives second -1, where plain division would give 0
  // and merge it with the second after.
  return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

std::optional<QJsonObject> JsonObject(const QByteArray& payload) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
  // Valid JSON that is an array or a bare value is refused as well, so callers can look up keys
  // directly.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

std::string Text(const QJsonObject& o, const char* key) {
  // A missing key or a value that is not a string gives an empty text.
  return o.value(key).toString().toStdString();
}

int Int(const QJsonValue& v) {
  const double d = v.toDouble(0);
  // The bound lies below the largest int, so the cast is always defined. Fractions are cut off;
  // missing or oversized values give 0.
  return std::isfinite(d) && std::abs(d) < 2e9 ? static_cast<int>(d) : 0;
}

// A topic level as a number from 1 to max, decimal digits only.
int ChannelNumber(const std::string& level, int max) {
  // The length limit keeps n at 9999 or less, so it cannot overflow. The result 0 means "no
  // channel", which is also what "0" gives, while "007" is channel 7.
  if (level.empty() || level.size() > 4) return 0;
  int n = 0;
  for (char c : level) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= max ? n : 0;
}

std::vector<std::string> Levels(const std::string& topic) {
  std::vector<std::string> levels;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = topic.find('/', start);
    // At the last level slash is npos, and substr takes whatever is left. Empty levels are kept:
    // "a/b/" gives "a", "b" and "".
    levels.push_back(topic.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return levels;
}

std::string UtcOrEmpty(std::int64_t ms) {
  // Zero stands for an unknown time and must not show up as 1970.
  return ms > 0 ? UtcText(ms).toStdString() : std::string();
}

// A cell of the table: quoted when it holds a separator, quote or line break; a leading = + - @
// gets an apostrophe so that a spreadsheet does not run it as a formula.
std::string Cell(const std::string& raw) {
  std::string text;
  // The apostrophe goes in before the quoting decision, so it ends up inside the quotes: =A1,B1
  // becomes "'=A1,B1".
  if (!raw.empty() && std::string("=+-@\t\r").find(raw[0]) != std::string::npos) text += '\'';
  text += raw;
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // A quote within a quoted cell is doubled: 5" tube becomes "5"" tube".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string Number(double v) {
  return std::isfinite(v) ? NumberText(v).toStdString() : std::string();
}

}  // namespace

// ---- history ----

void SecondsHistory::Add(std::int64_t second, float value) {
  // The ring is allocated with the first value, so a history that never gets one stays small.
  if (slots_.empty()) slots_.assign(kSeconds, std::numeric_limits<float>::quiet_NaN());
  // A first value has no predecessor; it takes a full ring as its gap, because subtracting the
  // minimum from second would overflow.
  if (second > newest_) {
    // The seconds in between had no value.
    const std::int64_t gap = newest_ == std::numeric_limits<std::int64_t>::min()
                                 ? kSeconds
                                 : std::min<std::int64_t>(second - newest_, kSeconds);
    // With newest_ 100 and second 103 this clears 101 and 102, whose slots still hold values from
    // one ring length earlier. A gap of kSeconds or more clears every slot but the new one.
    for (std::int64_t s = second - gap + 1; s < second; ++s)
      slots_[static_cast<std::size_t>(((s % kSeconds) + kSeconds) % kSeconds)] =
          std::numeric_limits<float>::quiet_NaN();
    newest_ = second;
  } else if (second <= newest_ - kSeconds) {
    return;  // older than the hour held
  }
  // The double remainder keeps the index from 0 to kSeconds - 1 for negative seconds as well. A
  // second value within the same second replaces the first, and a late one still inside the window
  // fills its own slot.
  slots_[static_cast<std::size_t>(((second % kSeconds) + kSeconds) % kSeconds)] = value;
}

std::vector<float> SecondsHistory::Last(std::int64_t endSecond, int count) const {
  std::vector<float> out(static_cast<std::size_t>(std::max(0, count)),
                         std::numeric_limits<float>::quiet_NaN());
  if (slots_.empty()) return out;
  for (int i = 0; i < count; ++i) {
    // The result ends at endSecond: with endSecond 100 and count 3 the entries are seconds 98, 99
    // and 100.
    const std::int64_t s = endSecond - count + 1 + i;
    // Outside the window the slot belongs to a different second, so reading it would show an old
    // value at the wrong time.
    if (s > newest_ || s <= newest_ - kSeconds) continue;
    out[static_cast<std::size_t>(i)] =
        slots_[static_cast<std::size_t>(((s % kSeconds) + kSeconds) % kSeconds)];
  }
  return out;
}

// ---- instrument ----

AlarmState PlantInstrument::WorstAlarm() const {
  // Alarms before warnings, high before low.
  auto rank = [](AlarmState a) {
    switch (a) {
      case AlarmState::Ok:
        return 0;
      case AlarmState::LowWarning:
        return 1;
      case AlarmState::HighWarning:
        return 2;
      case AlarmState::LowAlarm:
        return 3;
      case AlarmState::HighAlarm:
        return 4;
    }
    return 0;
  };
  AlarmState worst = AlarmState::Ok;
  for (const auto& [n, c] : channels) {
    // The strict comparison keeps the first of equally ranked alarms; without channels the result
    // is Ok.
    if (rank(c.alarm) > rank(worst)) worst = c.alarm;
  }
  return worst;
}

std::string PlantInstrument::Title() const {
  // Gives "name (model #12)", "name (#12)" when the model is empty, and the bare name until a
  // description has arrived.
  if (!hasMeta) return name;
  std::string t = name + " (";
  if (!meta.model.empty()) t += meta.model + " ";
  return t + Format("#%d)", meta.serialNumber);
}

std::size_t PlantInstrument::Bytes() const {
  // An estimate from capacities rather than sizes. Heap memory behind the texts, such as site,
  // name and meta, is not included.
  std::size_t b = sizeof(*this) + totalHistory.Bytes() + piraniHistory.Bytes() +
                  spectrum.values.capacity() * sizeof(float);
  for (const auto& [n, c] : channels) b += sizeof(c) + 48 + c.history.Bytes();
  for (const auto& e : events) b += sizeof(e) + static_cast<std::size_t>(e.json.capacity());
  return b;
}

// ---- readers ----

std::optional<InstrumentState> ParseState(const QByteArray& payload) {
  // Compares with the texts of StateText, so the spelling lives in one place. The match is exact,
  // and a new state has to be added to this list to be recognised.
  for (auto s : {InstrumentState::Online, InstrumentState::Scanning, InstrumentState::Stopped,
                 InstrumentState::Error, InstrumentState::Offline}) {
    if (payload == StateText(s)) return s;
  }
  return std::nullopt;
}

std::optional<AlarmState> ParseAlarm(const QByteArray& payload) {
  for (auto a : {AlarmState::Ok, AlarmState::LowWarning, AlarmState::LowAlarm,
                 AlarmState::HighWarning, AlarmState::HighAlarm}) {
    if (payload == AlarmText(a)) return a;
  }
  return std::nullopt;
}

std::optional<double> ParseNumber(const QByteArray& payload) {
  if (payload.isEmpty() || payload.size() > 64) return std::nullopt;
  bool ok = false;
  const double v = payload.trimmed().toDouble(&ok);  // the C locale, whatever the user's
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<Spectrum> ParseSpectrum(const QByteArray& payload, std::size_t maxPoints) {
  const auto o = JsonObject(payload);
  if (!o) return std::nullopt;
  const QJsonValue values = o->value("values");
  const double first = o->value("firstMass").toDouble(kNan);
  const double step = o->value("step").toDouble(kNan);
  // Without a finite start and a positive step the points cannot be placed on the mass axis.
  if (!values.isArray() || !std::isfinite(first) || !std::isfinite(step) || step <= 0)
    return std::nullopt;
  const QJsonArray array = values.toArray();
  if (array.isEmpty() || static_cast<std::size_t>(array.size()) > maxPoints) return std::nullopt;
  Spectrum s;
  s.firstMass = first;
  s.step = step;
  s.unit = Text(*o, "unit");
  s.sequence = static_cast<std::uint64_t>(std::max<qint64>(0, o->value("seq").toInteger()));
  const QDateTime time = QDateTime::fromString(o->value("time").toString(), Qt::ISODateWithMs);
  // Zero marks a missing or unreadable time; Apply then puts the arrival time in its place.
  s.timeMs = time.isValid() ? time.toMSecsSinceEpoch() : 0;
  s.values.reserve(static_cast<std::size_t>(array.size()));
  for (const QJsonValue& v : array) {
    // null, which SpectrumJson writes for a missing value, turns into not-a-number. Skipping it
    // would shift all later points to lower masses.
    const double d = v.isDouble() ? v.toDouble() : kNan;
    s.values.push_back(std::isfinite(d) ? static_cast<float>(d)
                                        : std::numeric_limits<float>::quiet_NaN());
  }
  return s;
}

std::optional<Meta> ParseMeta(const QByteArray& payload) {
  const auto o = JsonObject(payload);
  if (!o) return std::nullopt;
  Meta m;
  // Any JSON object is accepted: missing fields become 0 or empty instead of failing the whole
  // description.
  m.serialNumber = Int(o->value("serial"));
  m.model = Text(*o, "model");
  m.firmware = Text(*o, "firmware");
  m.programVersion = Text(*o, "programVersion");
  m.mode = Text(*o, "mode");
  const QJsonObject range = o->value("massRange").toObject();
  m.lowMass = Int(range.value("low"));
  m.highMass = Int(range.value("high"));
  m.pointsPerAmu = Int(o->value("pointsPerAmu"));
  m.detector = Text(*o, "detector");
  m.units = Text(*o, "units");
  const QJsonObject configuration = o->value("configuration").toObject();
  m.configurationFile = Text(configuration, "file");
  m.configurationSha256 = Text(configuration, "sha256");
  for (const QJsonValue& c : o->value("channels").toArray()) {
    // Bounds what one message can add to the list; further channels are ignored.
    if (m.channels.size() >= 64) break;
    const QJsonObject channel = c.toObject();
    m.channels.push_back(
        {Int(channel.value("n")), channel.value("mass").toDouble(0), Text(channel, "description")});
  }
  return m;
}

// ---- model ----

int PlantModel::Find(const std::string& site, const std::string& name) const {
  const auto it = index_.find({site, name});
  return it == index_.end() ? -1 : it->second;
}

int PlantModel::Instrument(const std::string& site, const std::string& name) {
  if (const int at = Find(site, name); at >= 0) return at;
  // At the limit new instruments are turned away, while known ones have already been returned
  // above and keep updating.
  if (instruments_.size() >= limits_.maxInstruments) return -1;
  auto instrument = std::make_unique<PlantInstrument>();
  instrument->site = site;
  instrument->name = name;
  instruments_.push_back(std::move(instrument));
  // The position serves as the instrument's index. It stays valid because instruments are only
  // appended here, and index_ has to agree with it.
  const int at = static_cast<int>(instruments_.size()) - 1;
  index_[{site, name}] = at;
  return at;
}

void PlantModel::Acknowledge(int index) {
  if (index < 0 || index >= Size()) return;
  // Clears the mark only; state and alarms stay. Attention returns with the next change that
  // raises it, not with a repeat of the same text.
  instruments_[index]->attention = false;
  instruments_[index]->attentionText.clear();
}

int PlantModel::Apply(const std::string& topic, const QByteArray& payload, bool retained,
                      std::int64_t nowMs, std::vector<PlantNotice>* notices) {
  if (!topic.starts_with(kTopicPrefix)) return Ignore();
  const auto levels = Levels(topic.substr(std::string(kTopicPrefix).size()));
  // Needs site, instrument and at least one more level. After the prefix,
  // "lab/rga1/masstable/3/value" leaves rest as "masstable", "3", "value".
  if (levels.size() < 3 || levels[0].empty() || levels[1].empty()) return Ignore();
  const std::string& site = levels[0];
  const std::string& name = levels[1];
  const std::vector<std::string> rest(levels.begin() + 2, levels.end());
  // An empty retained payload deletes a retained topic: nothing to show.
  if (payload.isEmpty()) return Ignore();

  // Creates the instrument if it is new, so each branch calls it only after the payload has proved
  // readable. Otherwise an unreadable message could use up one of the maxInstruments places.
  auto at = [&] { return Instrument(site, name); };
  int index = -1;
  if (rest == std::vector<std::string>{"status"}) {
    if (!ParseState(payload)) return Ignore();
    index = at();
    if (index >= 0) index = ApplyStatus(index, payload, retained, nowMs, notices);
  } else if (rest.size() == 2 && rest[0] == "pressure" &&
             (rest[1] == "total" || rest[1] == "pirani")) {
    const auto v = ParseNumber(payload);
    if (!v || (index = at()) < 0) return Ignore();
    PlantInstrument& i = *instruments_[index];
    (rest[1] == "total" ? i.total : i.pirani) = *v;
    (rest[1] == "total" ? i.totalHistory : i.piraniHistory)
        .Add(SecondOf(nowMs), static_cast<float>(*v));
  } else if (rest.size() == 3 && rest[0] == "masstable" &&
             (rest[2] == "value" || rest[2] == "alarm")) {
    const int n = ChannelNumber(rest[1], limits_.maxChannels);
    const bool readable =
        rest[2] == "alarm" ? ParseAlarm(payload).has_value() : ParseNumber(payload).has_value();
    // The order matters: at() runs last, after the channel number and the payload have passed.
    if (n == 0 || !readable || (index = at()) < 0) return Ignore();
    index = ApplyChannel(index, n, rest[2] == "alarm", payload, nowMs, notices);
  } else if (rest == std::vector<std::string>{"spectrum"}) {
    auto s = ParseSpectrum(payload, limits_.maxSpectrumPoints);
    if (!s || (index = at()) < 0) return Ignore();
    PlantInstrument& i = *instruments_[index];
    if (s->timeMs == 0) s->timeMs = nowMs;
    i.spectrum = std::move(*s);
    i.hasSpectrum = true;
  } else if (rest == std::vector<std::string>{"meta"}) {
    // The size is checked before parsing, so an oversized description costs no JSON work.
    if (static_cast<std::size_t>(payload.size()) > limits_.maxMetaBytes) return Ignore();
    auto m = ParseMeta(payload);
    if (!m || (index = at()) < 0) return Ignore();
    instruments_[index]->meta = std::move(*m);
    instruments_[index]->hasMeta = true;
  } else if (rest == std::vector<std::string>{"event"}) {
    if (static_cast<std::size_t>(payload.size()) > limits_.maxEventBytes) return Ignore();
    const auto o = JsonObject(payload);
    if (!o || (index = at()) < 0) return Ignore();
    auto& events = instruments_[index]->events;
    // The payload is stored as received, with the arrival time instead of the event's own "time"
    // field.
    events.push_back({nowMs, Text(*o, "kind"), payload});
    while (events.size() > limits_.maxEvents) events.pop_front();
  } else {
    return Ignore();
  }
  // Catches the branches that have not yet returned on a negative index, such as a status for a
  // new instrument when the model is full.
  if (index < 0) return Ignore();
  // Accepted messages count as a sign of life, retained ones included, although those may have
  // been published long before.
  instruments_[index]->lastHeardMs = nowMs;
  return index;
}

int PlantModel::ApplyStatus(int at, const QByteArray& payload, bool retained, std::int64_t nowMs,
                            std::vector<PlantNotice>* notices) {
  PlantInstrument& i = *instruments_[at];
  // Apply has already parsed this payload successfully, so the optional holds a value.
  const InstrumentState state = *ParseState(payload);
  const bool wasKnown = i.hasState;
  const InstrumentState was = i.state;
  // A repeated status must not move stateSinceMs or raise attention again; the broker resends the
  // retained status on each new subscription.
  if (wasKnown && was == state) return at;
  i.hasState = true;
  i.state = state;
  i.stateSinceMs = nowMs;
  // A retained status may be much older than its arrival, so nowMs is then only the time it was
  // learned.
  i.sinceExact = !retained;
  // An instrument found offline when the overview starts did not go offline in front of it.
  const bool wentOffline =
      state == InstrumentState::Offline && (wasKnown ? was != InstrumentState::Offline : !retained);
  // Scanning to Offline raises attention even when the message is retained, as after a reconnect.
  // A first status of Offline raises it only when it arrives live.
  if (wentOffline) {
    // Coming back online does not clear this; the mark remains until Acknowledge.
    i.attention = true;
    i.attentionText = "offline";
    if (notices)
      notices->push_back({at, true, Format("OFFLINE %s/%s", i.site.c_str(), i.name.c_str())});
  }
  return at;
}

int PlantModel::ApplyChannel(int at, int channel, bool alarm, const QByteArray& payload,
                             std::int64_t nowMs, std::vector<PlantNotice>* notices) {
  PlantInstrument& i = *instruments_[at];
  if (!alarm) {
    const auto v = ParseNumber(payload);
    if (!v) return -1;
    // The channel entry is created by whichever comes first, its value or its alarm.
    PlantChannel& c = i.channels[channel];
    c.value = *v;
    c.history.Add(SecondOf(nowMs), static_cast<float>(*v));
    return at;
  }
  const auto a = ParseAlarm(payload);
  if (!a) return -1;
  PlantChannel& c = i.channels[channel];
  const AlarmState was = c.alarm;
  c.alarm = *a;
  // Each change to another state than Ok counts, including one from alarm down to warning; repeats
  // and the return to Ok are silent. No retained flag is passed in, so a retained alarm is treated
  // like a live one.
  if (*a != AlarmState::Ok && *a != was) {
    std::string what = Format("channel %d", channel);
    // The mass and description appear only if the instrument's description has arrived already:
    // "channel 3 (mass 28 N2)" instead of "channel 3".
    for (const auto& m : i.meta.channels) {
      if (m.number == channel) what += Format(" (mass %g %s)", m.mass, m.description.c_str());
    }
    i.attention = true;
    i.attentionText = std::string(AlarmText(*a)) + " on " + what;
    if (notices)
      notices->push_back({at, false,
                          Format("ALARM %s/%s %s: %s", i.site.c_str(), i.name.c_str(), what.c_str(),
                                 AlarmText(*a))});
  }
  return at;
}

std::string PlantCsv(const PlantModel& model) {
  std::string out =
      "site,instrument,serial,model,status,since,total_Pa,pirani_Pa,alarm,channels,last_sweep,"
      "attention\r\n";
  for (int k = 0; k < model.Size(); ++k) {
    const PlantInstrument& i = model.At(k);
    std::string channels;
    for (const auto& [n, c] : i.channels) {
      // All channels share one cell, so a semicolon separates them rather than the column
      // separator.
      if (!channels.empty()) channels += ';';
      channels += Format("%d=%s %s", n, Number(c.value).c_str(), AlarmText(c.alarm));
    }
    // The order must match the header line above. Values not yet received give empty cells, so an
    // unknown serial number differs from 0.
    const std::vector<std::string> cells = {
        i.site,
        i.name,
        i.hasMeta ? std::to_string(i.meta.serialNumber) : std::string(),
        i.hasMeta ? i.meta.model : std::string(),
        i.hasState ? StateText(i.state) : "",
        i.hasState ? UtcOrEmpty(i.stateSinceMs) : std::string(),
        Number(i.total),
        Number(i.pirani),
        AlarmText(i.WorstAlarm()),
        channels,
        i.hasSpectrum ? UtcOrEmpty(i.spectrum.timeMs) : std::string(),
        i.attention ? i.attentionText : std::string(),
    };
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) out += ',';
      // Each cell passes through Cell, since names, models and attention texts come from messages
      // and may hold commas or quotes.
      out += Cell(cells[c]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace ostrimo::publish
