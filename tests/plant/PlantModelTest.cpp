// SPDX-License-Identifier: GPL-3.0-or-later
// The plant model fed topic by topic: what each topic changes, what it ignores and counts, the
// hour of history, the notices of new alarms and instruments going offline, and the table.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "publish/Payloads.h"
#include "publish/PlantModel.h"

namespace ostrimo::publish {
namespace {

// Feeds topics and payloads straight into PlantModel::Apply, with no broker and a fixed clock, and
// checks the instruments, notices and CSV text that result. Topics are mostly kRoot plus a leaf,
// which lands them on instrument sn7 at site hall2; a second instrument is addressed by its whole
// topic. Apply returns the index of the instrument, or a negative number for a message it ignored,
// and adds to the notice list when it is given one. SecondsHistory is driven directly, and in
// seconds instead of milliseconds.
constexpr std::int64_t kNow = 1'800'000'000'000;  // 2027-01-15
// The trailing slash lets a leaf such as status be appended directly. The last two levels are the
// site and the name that Find takes.
const std::string kRoot = "ostrimo/v1/hall2/sn7/";

// The sweep time lies 500 ms before kNow, so that a test can tell the time of the sweep from the
// time the message arrived.
QByteArray SpectrumOf(std::size_t points) {
  Spectrum s;
  s.timeMs = kNow - 500;
  s.sequence = 9;
  s.firstMass = 1;
  s.step = 0.1;
  s.unit = "Pa";
  s.values.assign(points, 2e-9f);
  return SpectrumJson(s);
}

// One message for an empty model. The flag taken decides three checks: the index returned, the
// number of instruments and the count of ignored messages.
struct Case {
  const char* what;
  std::string topic;
  QByteArray payload;
  bool taken;  // false: ignored and counted, no instrument made
};

TEST(PlantModel, TakesEachTopicAndIgnoresWhatItCannotRead) {
  const std::string huge(5000, 'x');
  // SpectrumOf(1000) and SpectrumOf(70000) differ only in length, so the second is refused for its
  // size alone.
  const std::vector<Case> cases = {
      {"status", kRoot + "status", "scanning", true},
      {"total pressure", kRoot + "pressure/total", "1.5e-06", true},
      {"pirani pressure", kRoot + "pressure/pirani", "0.12", true},
      {"channel value", kRoot + "masstable/3/value", "4e-09", true},
      {"channel alarm", kRoot + "masstable/3/alarm", "high-warning", true},
      {"spectrum", kRoot + "spectrum", SpectrumOf(1000), true},
      {"meta", kRoot + "meta", MetaJson({.serialNumber = 7, .model = "RGA-200"}), true},
      {"event", kRoot + "event", EventJson(1, kNow, "sweep-end", {}), true},
      {"unknown state", kRoot + "status", "sleeping", false},
      {"state with a newline", kRoot + "status", "online\n", false},
      {"pressure not a number", kRoot + "pressure/total", "high", false},
      {"pressure not finite", kRoot + "pressure/total", "inf", false},
      {"pressure nan", kRoot + "pressure/pirani", "nan", false},
      {"pressure of a huge text", kRoot + "pressure/total", QByteArray::fromStdString(huge), false},
      {"channel 0", kRoot + "masstable/0/value", "1", false},
      {"channel beyond the table", kRoot + "masstable/99999/value", "1", false},
      {"channel not a number", kRoot + "masstable/x/value", "1", false},
      {"channel with a sign", kRoot + "masstable/-1/alarm", "ok", false},
      {"unknown alarm", kRoot + "masstable/1/alarm", "panic", false},
      {"unknown channel leaf", kRoot + "masstable/1/limit", "1", false},
      {"spectrum bad JSON", kRoot + "spectrum", "{\"values\": [1, 2", false},
      {"spectrum not an object", kRoot + "spectrum", "[1,2,3]", false},
      {"spectrum too long", kRoot + "spectrum", SpectrumOf(70000), false},
      {"spectrum without step", kRoot + "spectrum", R"({"firstMass":1,"values":[1,2,3]})", false},
      {"spectrum with a negative step", kRoot + "spectrum",
       R"({"firstMass":1,"step":-1,"values":[1,2,3]})", false},
      {"meta bad JSON", kRoot + "meta", "{serial: 7}", false},
      {"event bad JSON", kRoot + "event", "not json", false},
      {"event too large", kRoot + "event",
       QByteArray("{\"kind\":\"") + QByteArray(20000, 'a') + "\"}", false},
      {"unknown topic", kRoot + "temperature", "20", false},
      {"deeper unknown topic", kRoot + "pressure/total/x", "1", false},
      {"other prefix", "ostrimo/v2/hall2/sn7/status", "online", false},
      {"no instrument level", "ostrimo/v1/hall2", "online", false},
      {"empty site", "ostrimo/v1//sn7/status", "online", false},
      {"empty payload (retained topic deleted)", kRoot + "status", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new model for each case keeps both counts at 0 or 1. In a shared one, an instrument made
    // by an earlier case would hide that a refused message had made one.
    PlantModel model;
    std::vector<PlantNotice> notices;
    const int at = model.Apply(c.topic, c.payload, false, kNow, &notices);
    // Index 0 is a valid instrument, so taken means at least 0, not nonzero.
    EXPECT_EQ(at >= 0, c.taken);
    EXPECT_EQ(model.Size(), c.taken ? 1 : 0);
    EXPECT_EQ(model.Ignored(), c.taken ? 0u : 1u);
  }
}

TEST(PlantModel, HoldsTheValuesOfEachTopic) {
  PlantModel model;
  // Without a notice list the low-alarm below must still be stored.
  auto apply = [&](const std::string& leaf, const QByteArray& payload) {
    return model.Apply(kRoot + leaf, payload, false, kNow, nullptr);
  };
  apply("status", "stopped");
  apply("pressure/total", "1.5e-06");
  apply("pressure/pirani", "0.12");
  apply("masstable/2/value", "4e-09");
  apply("masstable/2/alarm", "low-alarm");
  apply("spectrum", SpectrumOf(3));
  // Meta comes last, so the model has to take values and alarms of channel 2 before it knows the
  // channel's mass and description.
  apply("meta", MetaJson({.serialNumber = 7,
                          .model = "RGA-200",
                          .lowMass = 1,
                          .highMass = 100,
                          .channels = {{2, 44, "CO2"}}}));
  // Another instrument of the same name at another site is another instrument.
  model.Apply("ostrimo/v1/hall3/sn7/status", "online", false, kNow, nullptr);
  ASSERT_EQ(model.Size(), 2);
  // Find needs the site as well as the name, because sn7 now exists in hall2 and in hall3.
  const PlantInstrument& i = model.At(model.Find("hall2", "sn7"));
  EXPECT_EQ(i.state, InstrumentState::Stopped);
  EXPECT_DOUBLE_EQ(i.total, 1.5e-6);
  EXPECT_DOUBLE_EQ(i.pirani, 0.12);
  EXPECT_DOUBLE_EQ(i.channels.at(2).value, 4e-9);
  EXPECT_EQ(i.channels.at(2).alarm, AlarmState::LowAlarm);
  EXPECT_EQ(i.WorstAlarm(), AlarmState::LowAlarm);
  ASSERT_EQ(i.spectrum.values.size(), 3u);
  EXPECT_EQ(i.spectrum.timeMs, kNow - 500);
  EXPECT_EQ(i.spectrum.sequence, 9u);
  // The title joins the name from the topic with the model and serial number from meta.
  EXPECT_EQ(i.Title(), "sn7 (RGA-200 #7)");
  // The channels in meta are a list in payload order, so channel 2 is at position 0; the live
  // channels above are looked up by channel number.
  EXPECT_EQ(i.meta.channels.at(0).description, "CO2");
  EXPECT_EQ(model.At(model.Find("hall3", "sn7")).state, InstrumentState::Online);
}

// The notices pile up over the whole test, so each size counts from its start: 1 after the first
// warning, 3 after the worse alarm and the offline, 4 at the end.
TEST(PlantModel, NoticesNewAlarmsAndInstrumentsGoingOfflineUntilAcknowledged) {
  PlantModel model;
  std::vector<PlantNotice> notices;
  // By default a message is live, not retained; the model treats the two differently when an
  // instrument is offline.
  auto apply = [&](const std::string& leaf, const QByteArray& payload, bool retained = false) {
    model.Apply(kRoot + leaf, payload, retained, kNow, &notices);
  };
  apply("status", "scanning");
  apply("masstable/1/alarm", "ok");
  EXPECT_TRUE(notices.empty());
  apply("masstable/1/alarm", "high-warning");
  apply("masstable/1/alarm", "high-warning");  // the same alarm again is not new
  ASSERT_EQ(notices.size(), 1u);
  // No meta has arrived, so the text has only the channel number, without mass or description.
  EXPECT_EQ(notices[0].text, "ALARM hall2/sn7 channel 1: high-warning");
  EXPECT_TRUE(model.At(0).attention);
  model.Acknowledge(0);
  EXPECT_FALSE(model.At(0).attention);
  apply("masstable/1/alarm", "high-alarm");  // worse: new
  apply("status", "offline");
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[2].text, "OFFLINE hall2/sn7");
  EXPECT_TRUE(notices[2].offline);
  EXPECT_TRUE(model.At(0).attention);
  // Two reasons are unacknowledged here, high-alarm and offline; the text shows offline, which
  // came last.
  EXPECT_EQ(model.At(0).attentionText, "offline");

  // An instrument that was offline before the overview started did not go offline in front of
  // it; an alarm it holds is news all the same.
  apply("status", "online");
  model.Apply("ostrimo/v1/hall2/old/status", "offline", true, kNow, &notices);
  // Still 3: neither the return to online nor the retained offline of the other instrument adds a
  // notice.
  EXPECT_EQ(notices.size(), 3u);
  model.Apply("ostrimo/v1/hall2/old/masstable/4/alarm", "low-alarm", true, kNow, &notices);
  EXPECT_EQ(notices.size(), 4u);
}

TEST(PlantModel, StateSinceIsExactOnlyForChangesSeenLive) {
  PlantModel model;
  model.Apply(kRoot + "status", "online", true, kNow, nullptr);
  // A retained status tells that the instrument was online when the message arrived, not since
  // when, so kNow is only the earliest time known.
  EXPECT_FALSE(model.At(0).sinceExact);
  model.Apply(kRoot + "status", "online", false, kNow + 5000, nullptr);  // no change
  // Repeating a state must not restart its time: it stays at kNow and does not move to kNow +
  // 5000.
  EXPECT_EQ(model.At(0).stateSinceMs, kNow);
  model.Apply(kRoot + "status", "scanning", false, kNow + 9000, nullptr);
  EXPECT_TRUE(model.At(0).sinceExact);
  EXPECT_EQ(model.At(0).stateSinceMs, kNow + 9000);
}

TEST(PlantModel, HistoryHoldsOneHourInSecondsWithGaps) {
  SecondsHistory h;
  // kNow is in milliseconds, the history counts whole seconds.
  const std::int64_t t = kNow / 1000;
  h.Add(t, 1);
  h.Add(t, 2);  // the same second: the last value
  h.Add(t + 2, 3);
  // Last returns the seconds up to and including its first argument, oldest first, with NaN where
  // nothing was added. Here that is t - 1 to t + 2: NaN, 2, NaN, 3.
  auto last = h.Last(t + 2, 4);
  ASSERT_EQ(last.size(), 4u);
  EXPECT_TRUE(std::isnan(last[0]));
  EXPECT_EQ(last[1], 2);
  EXPECT_TRUE(std::isnan(last[2]));
  EXPECT_EQ(last[3], 3);
  // An hour later the old values are gone, also from slots the ring reused.
  h.Add(t + 3601, 5);
  last = h.Last(t + 3601, SecondsHistory::kSeconds);
  EXPECT_EQ(last.back(), 5);
  // The 3600 seconds ending at t + 3601 begin at t + 2. The 2 stored at t has just dropped out,
  // and the 3 is now the oldest value.
  EXPECT_EQ(last[0], 3);  // t + 2 is still inside the hour
  int values = 0;
  for (float v : last) values += std::isnan(v) ? 0 : 1;
  // Only 3 and 5 may remain; a slot not cleared on reuse would show up as a third value.
  EXPECT_EQ(values, 2);
  // A gap longer than the hour leaves nothing old behind.
  h.Add(t + 20000, 7);
  // The step from t + 3601 to t + 20000 is 16399 seconds, more than four turns of the ring, so no
  // slot may keep its old value.
  last = h.Last(t + 20000, SecondsHistory::kSeconds);
  values = 0;
  for (float v : last) values += std::isnan(v) ? 0 : 1;
  EXPECT_EQ(values, 1);
  EXPECT_EQ(h.Bytes(), 3600u * sizeof(float));
}

TEST(PlantModel, MemoryIsBoundedPerInstrumentAndInInstruments) {
  PlantModel model({.maxInstruments = 3, .maxEvents = 5});
  for (int k = 0; k < 10; ++k)
    model.Apply("ostrimo/v1/s/i" + std::to_string(k) + "/status", "online", false, kNow, nullptr);
  // i0 to i2 fill the three places. i3 to i9 are refused and counted, 10 - 3 = 7, and do not push
  // out an instrument already held.
  EXPECT_EQ(model.Size(), 3);
  EXPECT_EQ(model.Ignored(), 7u);
  for (int k = 0; k < 20; ++k)
    model.Apply("ostrimo/v1/s/i0/event", EventJson(k + 1, kNow, "sweep-end", {}), false, kNow,
                nullptr);
  // Of the 20 events five stay, and number 20 is at the back: the oldest are dropped to make room
  // for the newest.
  ASSERT_EQ(model.At(0).events.size(), 5u);
  EXPECT_TRUE(model.At(0).events.back().json.contains("\"seq\":20"));
}

TEST(PlantModel, TableHasOneLinePerInstrumentWithItsState) {
  PlantModel model;
  model.Apply(kRoot + "status", "scanning", false, kNow, nullptr);
  model.Apply(kRoot + "pressure/total", "1.5e-06", false, kNow, nullptr);
  model.Apply(kRoot + "masstable/1/value", "2e-09", false, kNow, nullptr);
  model.Apply(kRoot + "masstable/1/alarm", "high-alarm", false, kNow, nullptr);
  // The last_sweep column takes the spectrum's own time, kNow - 500 ms, hence 07:59:59.500 beside
  // 08:00:00.000 in the since column.
  model.Apply(kRoot + "spectrum", SpectrumOf(2), false, kNow, nullptr);
  // Names come from the broker: a comma, quotes and a formula stay text.
  model.Apply("ostrimo/v1/=1+2/a,\"b\"/status", "offline", true, kNow, nullptr);
  // Values that never arrived, such as serial, model and pirani pressure, leave empty fields. The
  // site =1+2 gets an apostrophe in front, so that a spreadsheet does not compute it, and the name
  // with a comma is quoted with its own quotes doubled. The second instrument has no channels, so
  // its alarm reads ok, and its retained offline leaves attention empty.
  EXPECT_EQ(PlantCsv(model),
            "site,instrument,serial,model,status,since,total_Pa,pirani_Pa,alarm,channels,"
            "last_sweep,attention\r\n"
            "hall2,sn7,,,scanning,2027-01-15T08:00:00.000Z,1.5e-06,,high-alarm,1=2e-09 "
            "high-alarm,2027-01-15T07:59:59.500Z,high-alarm on channel 1\r\n"
            "'=1+2,\"a,\"\"b\"\"\",,,offline,2027-01-15T08:00:00.000Z,,,ok,,,\r\n");
}

}  // namespace
}  // namespace ostrimo::publish
