// SPDX-License-Identifier: GPL-3.0-or-later
// The publisher against a real mosquitto broker: retained state for late subscribers, spectra in
// order, the Last Will, broker restarts, refusals, and a caller that never waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "Broker.h"
#include "publish/MqttPublisher.h"
#include "publish/SpectrumAssembler.h"
#include "support/TraceCapture.h"

namespace ostrimo::publish {
namespace {

using test::Broker;
using test::Subscriber;

// Drives an MqttPublisher against a live Broker and judges it from outside: a Subscriber records
// what arrives on the topics, Status() gives the link state and counters, and TraceCapture holds
// the log lines. Start() returns before a connection exists, so the tests poll for the link or for
// a payload before they rely on it. Where unretained messages matter, the subscriber comes first
// and a retained status message proves that its subscription works. Timing rests on short retry
// delays, which keep reconnects well inside the waits.
constexpr int kSerial = 1234;
// The publisher derives this prefix from the site and the serial number: "hall2" and 1234 give
// "hall2/sn1234/". The trailing slash lets tests append a topic name or the wildcard "#".
const std::string kRoot = "ostrimo/v1/hall2/sn1234/";

// Retry delays of 100 to 400 ms let several attempts fit into the waits of 5 to 10 seconds used
// below.
PublisherOptions Quick() {
  PublisherOptions o;
  o.firstRetryMs = 100;
  o.maxRetryMs = 400;
  return o;
}

// Starts publisher on broker as instrument kSerial of site "hall2", with quick retries.
bool StartInHall2(MqttPublisher& publisher, const Broker& broker, std::string* error) {
  // True means that the settings were accepted, not that the broker was reached; a wrong password
  // shows up only later, in the trace and in Status().
  return publisher.Start({.brokerUrl = broker.Url(), .site = "hall2"}, kSerial, error, Quick());
}

// Polls every 5 ms and tests done() before the deadline, so a condition that already holds
// succeeds at once. The calling thread just sleeps and runs no Qt event loop, so the condition
// must come true through another thread or process.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool AnyLine(test::TraceCapture& trace, const std::string& part) {
  for (const auto& m : trace.Messages()) {
    if (m.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string AllLines(test::TraceCapture& trace) {
  std::string all;
  for (const auto& m : trace.Messages()) all += m + "\n";
  return all;
}

// The JSON checks of the retained state test repeat some of these values, such as highMass 100 and
// the text "CO2" of the second channel; change both together.
Meta SomeMeta() {
  Meta m;
  m.serialNumber = kSerial;
  m.model = "RGA-200";
  m.mode = "Mass sweep";
  m.lowMass = 1;
  m.highMass = 100;
  m.pointsPerAmu = 10;
  m.units = "Pa";
  m.configurationFile = "/srv/rga/line2.cfg";
  m.configurationSha256 = "ab12";
  m.channels = {{1, 28, "N2"}, {2, 44, "CO2"}};
  return m;
}

TEST(MqttPublisher, LateSubscriberGetsTheRetainedState) {
  test::TraceCapture trace;
  Broker broker;
  ASSERT_TRUE(broker.Start());
  MqttPublisher publisher;
  std::string error;
  ASSERT_TRUE(StartInHall2(publisher, broker, &error)) << error;
  EXPECT_EQ(publisher.Root(), kRoot);
  // Nothing has waited for the connection yet, so the publisher must hold this state and send it
  // once the link is up.
  publisher.PublishStatus(InstrumentState::Online);
  publisher.PublishMeta(SomeMeta());
  publisher.PublishPressures(1.5e-6, 0.02);
  // Topics count rows from 1: the first entry goes to masstable/1, the second to masstable/2.
  publisher.PublishMassTablePass({{1e-9, AlarmState::Ok}, {2e-7, AlarmState::HighAlarm}});
  ASSERT_TRUE(WaitUntil([&] { return publisher.Status().link == LinkState::Connected; }));
  // Connected does not yet mean that the broker has stored the messages. Without this pause the
  // subscriber might get the status live, with the retained flag clear, and the check of that flag
  // would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  Subscriber late(broker.Port(), kRoot + "#");
  ASSERT_TRUE(late.WaitFor([&] { return !late.Last(kRoot + "masstable/2/alarm").empty(); }))
      << AllLines(trace);
  ASSERT_TRUE(late.WaitForPayload(kRoot + "status", "online"));
  // By default a broker sets this flag only on messages it sends from its store when a client
  // subscribes, so the flag proves that the status was kept.
  EXPECT_TRUE(late.On(kRoot + "status").front().retained);
  EXPECT_EQ(late.Last(kRoot + "pressure/total"), "1.5e-06");
  EXPECT_EQ(late.Last(kRoot + "pressure/pirani"), "0.02");
  EXPECT_EQ(late.Last(kRoot + "masstable/1/value"), "1e-09");
  EXPECT_EQ(late.Last(kRoot + "masstable/1/alarm"), "ok");
  EXPECT_EQ(late.Last(kRoot + "masstable/2/alarm"), "high-alarm");
  const QJsonObject meta =
      QJsonDocument::fromJson(QByteArray::fromStdString(late.Last(kRoot + "meta"))).object();
  EXPECT_EQ(meta["serial"].toInt(), kSerial);
  EXPECT_EQ(meta["massRange"].toObject()["high"].toInt(), 100);
  EXPECT_EQ(meta["configuration"].toObject()["file"].toString(), "/srv/rga/line2.cfg");
  EXPECT_EQ(meta["channels"].toArray()[1].toObject()["description"].toString(), "CO2");

  publisher.PublishStatus(InstrumentState::Scanning);
  EXPECT_TRUE(late.WaitForPayload(kRoot + "status", "scanning"));
  EXPECT_TRUE(AnyLine(trace, "MQTT: connected to 127.0.0.1:")) << AllLines(trace);

  // A clean stop says so itself: no Last Will is sent then.
  publisher.Stop();
  EXPECT_TRUE(late.WaitForPayload(kRoot + "status", "offline"));
  EXPECT_EQ(publisher.Status().link, LinkState::Off);
}

TEST(MqttPublisher, SpectraArriveEqualAndInOrder) {
  Broker broker;
  ASSERT_TRUE(broker.Start());
  MqttPublisher publisher;
  std::string error;
  ASSERT_TRUE(StartInHall2(publisher, broker, &error));
  publisher.PublishStatus(InstrumentState::Scanning);
  Subscriber sub(broker.Port(), kRoot + "#");
  // Spectra are neither retained nor sent again, so one published before the subscription is
  // active would be lost. The retained status arrives whichever side was first.
  ASSERT_TRUE(sub.WaitForPayload(kRoot + "status", "scanning"));

  // The fixed seed makes the generator repeat its sequence in each run.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
  // Mantissa and exponent together span about 1e-14 to 1e-3, so the number format is tried over
  // many decades.
  std::uniform_int_distribution<int> exponent(-14, -4);
  std::vector<std::vector<float>> sent;
  for (int n = 0; n < 40; ++n) {
    std::vector<float> values(1000);
    for (float& v : values) v = mantissa(random) * std::pow(10.0f, exponent(random));
    sent.push_back(values);
    publisher.PublishSpectrum({.timeMs = 1700000000000 + n * 100,
                               .sequence = static_cast<std::uint64_t>(n + 1),
                               .firstMass = 1,
                               .step = 0.1,
                               .unit = "Pa",
                               .values = values});
    // Spaces the spectra out so that the publisher can keep up; the test expects none dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(sub.WaitFor([&] { return sub.On(kRoot + "spectrum").size() == sent.size(); }))
      << sub.On(kRoot + "spectrum").size();
  const auto got = sub.On(kRoot + "spectrum");
  for (std::size_t n = 0; n < sent.size(); ++n) {
    const QJsonObject o =
        QJsonDocument::fromJson(QByteArray::fromStdString(got[n].payload)).object();
    EXPECT_EQ(o["seq"].toInteger(), static_cast<qint64>(n + 1));
    EXPECT_EQ(got[n].qos, 0);
    EXPECT_FALSE(got[n].retained);
    const QJsonArray values = o["values"].toArray();
    ASSERT_EQ(values.size(), 1000);
    // Counting the differences gives one failure per spectrum instead of up to 1000. The JSON
    // double is narrowed to float and must equal the sent value exactly, so the text needs enough
    // digits to restore a float.
    int unequal = 0;
    for (int i = 0; i < 1000; ++i)
      unequal += static_cast<float>(values[i].toDouble()) != sent[n][i];
    EXPECT_EQ(unequal, 0) << "spectrum " << n;
  }
  EXPECT_EQ(publisher.Status().spectraSent, sent.size());
  EXPECT_EQ(publisher.Status().spectraDropped, 0u);
}

TEST(MqttPublisher, KilledPublisherLeavesOffline) {
  Broker broker;
  ASSERT_TRUE(broker.Start());
  Subscriber sub(broker.Port(), "ostrimo/v1/hall2/#");
  // A separate process is needed because SIGKILL ends a whole process: no destructor runs and no
  // disconnect is sent, which is what makes the broker send the Last Will.
  const pid_t child = test::Spawn({PUBLISH_CHILD, broker.Url(), "hall2", "killed"});
  // The will is handed over when connecting, so the child must be seen online before it is killed.
  ASSERT_TRUE(sub.WaitForPayload("ostrimo/v1/hall2/killed/status", "online"));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(sub.WaitForPayload("ostrimo/v1/hall2/killed/status", "offline"));
  // A will forwarded to an existing subscriber normally has the retained flag clear, so exactly
  // two messages, online and then offline, are accepted as well.
  EXPECT_TRUE(sub.On("ostrimo/v1/hall2/killed/status").back().retained ||
              sub.On("ostrimo/v1/hall2/killed/status").size() == 2);
  // A later subscriber finds the instrument offline too.
  Subscriber later(broker.Port(), "ostrimo/v1/hall2/killed/status");
  EXPECT_TRUE(later.WaitForPayload("ostrimo/v1/hall2/killed/status", "offline"));
}

TEST(MqttPublisher, BrokerRestartIsFollowedByReconnectAndRetainedTopics) {
  test::TraceCapture trace;
  Broker broker;  // keeps nothing across its restart
  ASSERT_TRUE(broker.Start());
  MqttPublisher publisher;
  std::string error;
  ASSERT_TRUE(StartInHall2(publisher, broker, &error));
  publisher.PublishStatus(InstrumentState::Scanning);
  publisher.PublishMeta(SomeMeta());
  ASSERT_TRUE(WaitUntil([&] { return publisher.Status().connects == 1; }));

  broker.Stop();
  // The loss must be noticed before the broker returns, so that the second connect is a real
  // reconnect.
  ASSERT_TRUE(WaitUntil([&] { return publisher.Status().link == LinkState::Connecting; }));
  // The publisher still uses the URL from Start(), so the broker has to come back at the same
  // address.
  ASSERT_TRUE(broker.Start());
  ASSERT_TRUE(WaitUntil([&] { return publisher.Status().connects == 2; }, 8000)) << AllLines(trace);

  // The restarted broker is empty and the test publishes nothing again, so whatever arrives here
  // was resent by the publisher itself.
  Subscriber sub(broker.Port(), kRoot + "#");
  EXPECT_TRUE(sub.WaitForPayload(kRoot + "status", "scanning"));
  EXPECT_TRUE(sub.WaitFor([&] { return !sub.Last(kRoot + "meta").empty(); }));
  EXPECT_TRUE(AnyLine(trace, "MQTT: disconnected from 127.0.0.1:")) << AllLines(trace);
}

TEST(MqttPublisher, EventSequenceHasNoGapsAcrossABrokerRestart) {
  Broker broker("allow_anonymous true\n", true);  // keeps sessions across its restart
  ASSERT_TRUE(broker.Start());
  MqttPublisher publisher;
  std::string error;
  ASSERT_TRUE(StartInHall2(publisher, broker, &error));
  publisher.PublishStatus(InstrumentState::Scanning);
  // The fixed client name lets the broker recognise this subscriber after the restart and resume
  // its session with the subscription.
  Subscriber sub(broker.Port(), kRoot + "#", "event-watcher", false);
  ASSERT_TRUE(sub.WaitForPayload(kRoot + "status", "scanning"));

  std::uint64_t last = 0;
  for (int i = 0; i < 20; ++i) last = publisher.PublishEvent("sweep-end", {{"sweep", i}});
  // At least 20, not exactly 20, because QoS 1 may deliver a message twice.
  ASSERT_TRUE(sub.WaitFor([&] { return sub.On(kRoot + "event").size() >= 20; }));
  broker.Stop();
  // While the broker is away the events wait; their numbers run on.
  for (int i = 20; i < 40; ++i) last = publisher.PublishEvent("alarm", {{"row", i}});
  EXPECT_EQ(last, 40u);
  ASSERT_TRUE(broker.Start());
  // Waits for number 40 rather than for 40 messages, since repeats could reach that count too
  // early.
  ASSERT_TRUE(sub.WaitFor(
      [&] {
        auto e = sub.On(kRoot + "event");
        return !e.empty() && QJsonDocument::fromJson(QByteArray::fromStdString(e.back().payload))
                                     .object()["seq"]
                                     .toInteger() == 40;
      },
      10000));
  std::vector<qint64> seen;
  for (const auto& m : sub.On(kRoot + "event")) {
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
    const qint64 seq = o["seq"].toInteger();
    // Drops repeats but keeps the order of first arrival: 19, 20, 20, 21 becomes 19, 20, 21.
    // Comparing with 1 to 40 then finds gaps as well as wrong order.
    if (std::find(seen.begin(), seen.end(), seq) == seen.end()) seen.push_back(seq);
    EXPECT_EQ(m.qos, 1);
  }
  std::vector<qint64> expected(40);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(seen, expected);
  // Polled because the counter may trail the subscriber's receipt. Reaching exactly 40 also shows
  // that an event sent again is not counted twice.
  EXPECT_TRUE(WaitUntil([&] { return publisher.Status().eventsSent == 40; }));
}

TEST(MqttPublisher, WrongPasswordIsRefusedInWordsAndNothingIsPublished) {
  QTemporaryDir dir;
  const std::string brokerPasswords = dir.filePath("passwords").toStdString();
  ASSERT_EQ(test::RunProgram({"mosquitto_passwd", "-c", "-b", brokerPasswords, "rga", "right"}), 0);
  Broker broker("allow_anonymous false\npassword_file " + brokerPasswords + "\n");
  ASSERT_TRUE(broker.Start());
  // Logs in with the right password, so an empty status topic later means that nothing was
  // published, not that this subscriber was shut out.
  Subscriber sub(broker.Port(), "#", {}, true, "rga", "right");

  test::TraceCapture trace;
  const std::string wrongFile = dir.filePath("wrong").toStdString();
  test::WriteText(QString::fromStdString(wrongFile), "Wr0ngPass\n");
  ::chmod(wrongFile.c_str(), 0600);
  MqttPublisher publisher;
  std::string error;
  // Succeeds despite the wrong password: the file can be read and is private, and only the broker
  // can judge its content.
  ASSERT_TRUE(publisher.Start(
      {.brokerUrl = broker.Url(), .site = "hall2", .user = "rga", .passwordFile = wrongFile},
      kSerial, &error, Quick()));
  publisher.PublishStatus(InstrumentState::Online);
  publisher.PublishEvent("restart");
  ASSERT_TRUE(WaitUntil([&] { return AnyLine(trace, "refused the connection"); }))
      << AllLines(trace);
  const std::string lines = AllLines(trace);
  // The broker may answer with either of two refusal codes, so both texts count.
  EXPECT_TRUE(lines.find("Bad user name or password") != std::string::npos ||
              lines.find("Not authorized") != std::string::npos)
      << lines;
  // The password itself must not reach the log.
  EXPECT_EQ(lines.find("Wr0ngPass"), std::string::npos);
  // With at most 400 ms between attempts, a second leaves room for more refusals, which gives the
  // count of one below its meaning.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(publisher.Status().connects, 0u);
  EXPECT_FALSE(publisher.Status().lastError.empty());
  EXPECT_TRUE(sub.On(kRoot + "status").empty());
  // Said once, although the publisher keeps trying.
  int refusals = 0;
  for (const auto& m : trace.Messages())
    refusals += m.find("refused the connection") != std::string::npos;
  EXPECT_EQ(refusals, 1);
  publisher.Stop();

  // The right password in a private file is taken; one readable by others is not.
  const std::string rightFile = dir.filePath("right").toStdString();
  // The line end is not part of the password: the login with "right" succeeds further down.
  test::WriteText(QString::fromStdString(rightFile), "right\n");
  ::chmod(rightFile.c_str(), 0644);
  const PublishSettings good{
      .brokerUrl = broker.Url(), .site = "hall2", .user = "rga", .passwordFile = rightFile};
  // The same settings are used twice and only the file mode changes in between, so the permissions
  // alone decide. The refusal comes from Start() itself, before any connection, and its text names
  // the remedy.
  EXPECT_FALSE(publisher.Start(good, kSerial, &error, Quick()));
  EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
  EXPECT_TRUE(AnyLine(trace, "MQTT: not publishing: the MQTT password file"));
  ::chmod(rightFile.c_str(), 0600);
  ASSERT_TRUE(publisher.Start(good, kSerial, &error, Quick())) << error;
  publisher.PublishStatus(InstrumentState::Online);
  EXPECT_TRUE(sub.WaitForPayload(kRoot + "status", "online"));
}

// A test authority, a broker certificate it signed for 127.0.0.1, and an authority nobody uses.
bool MakeCertificates(const std::string& dir) {
  // With "ec:" and a file name, openssl takes the curve from that file and makes a new key for
  // each request.
  const std::string ec = "ec:" + dir + "/params";
  if (test::RunProgram({"openssl", "ecparam", "-name", "prime256v1", "-out", dir + "/params"})) {
    return false;
  }
  // Both authorities are well formed, but only "ca" signs the broker's certificate, so a refusal
  // with "other" is about trust and not about a broken file.
  for (const char* ca : {"ca", "other"}) {
    if (test::RunProgram({"openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout",
                          dir + "/" + ca + ".key", "-out", dir + "/" + ca + ".pem", "-days", "2",
                          "-subj", std::string("/CN=Test ") + ca}) != 0) {
      return false;
    }
  }
  // The publisher dials an IP address, and a host check looks for that address in this extension.
  // It is given at signing because openssl does not copy extensions from the request by default.
  test::WriteText(QString::fromStdString(dir + "/ext"), "subjectAltName=IP:127.0.0.1\n");
  return test::RunProgram({"openssl", "req", "-newkey", ec, "-nodes", "-keyout",
                           dir + "/server.key", "-out", dir + "/server.csr", "-subj",
                           "/CN=127.0.0.1"}) == 0 &&
         test::RunProgram({"openssl", "x509", "-req", "-in", dir + "/server.csr", "-CA",
                           dir + "/ca.pem", "-CAkey", dir + "/ca.key", "-CAcreateserial", "-out",
                           dir + "/server.pem", "-days", "2", "-extfile", dir + "/ext"}) == 0;
}

TEST(MqttPublisher, UntrustedBrokerCertificateIsRefused) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString();
  ASSERT_TRUE(MakeCertificates(dir));
  Broker broker("allow_anonymous true\ncafile " + dir + "/ca.pem\ncertfile " + dir +
                "/server.pem\nkeyfile " + dir + "/server.key\n");
  ASSERT_TRUE(broker.Start());
  const std::string url = "mqtts://127.0.0.1:" + std::to_string(broker.Port());

  struct Case {
    std::string ca;
    bool insecure;
    bool connects;
  };
  // An unrelated authority is refused, the signing one is accepted, and the unrelated one passes
  // once insecure is set. Each case gets its own trace and publisher, so no log line or counter
  // carries over.
  for (const Case& c : {Case{dir + "/other.pem", false, false}, Case{dir + "/ca.pem", false, true},
                        Case{dir + "/other.pem", true, true}}) {
    test::TraceCapture trace;
    MqttPublisher publisher;
    std::string error;
    ASSERT_TRUE(
        publisher.Start({.brokerUrl = url, .site = "hall2", .caFile = c.ca, .insecure = c.insecure},
                        kSerial, &error, Quick()))
        << error;
    publisher.PublishStatus(InstrumentState::Online);
    if (c.connects) {
      EXPECT_TRUE(WaitUntil([&] { return publisher.Status().connects == 1; })) << AllLines(trace);
      continue;
    }
    ASSERT_TRUE(WaitUntil([&] { return AnyLine(trace, "TLS handshake failed"); }))
        << AllLines(trace);
    // This is OpenSSL's wording for a rejected certificate and tells it apart from other handshake
    // failures.
    EXPECT_TRUE(AnyLine(trace, "certificate verify failed")) << AllLines(trace);
    // Longer than the largest retry delay of 400 ms, so a retry has time to fail too.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(publisher.Status().connects, 0u);
  }
}

// The longest time one call of the API took over a series of calls.
struct CallTimes {
  // Keeps the maximum because a single blocking call is what matters; an average over thousands of
  // calls would hide it.
  std::int64_t maxMicros = 0;
  void Measure(const std::function<void()>& call) {
    const std::int64_t t0 = test::NowMicros();
    call();
    maxMicros = std::max(maxMicros, test::NowMicros() - t0);
  }
};

// Times each kind of call on its own, Status() included, since reading the state must not wait
// either. The pause of 500 microseconds makes 2000 rounds last at least a second.
void Hammer(MqttPublisher& publisher, CallTimes& times, int calls) {
  const std::vector<float> values(1000, 1e-9f);
  for (int i = 0; i < calls; ++i) {
    times.Measure([&] {
      publisher.PublishSpectrum({.sequence = static_cast<std::uint64_t>(i), .values = values});
    });
    times.Measure([&] { publisher.PublishEvent("sweep-end", {{"sweep", i}}); });
    times.Measure([&] { publisher.PublishPressures(1e-6 * i, 0.01); });
    times.Measure([&] { publisher.PublishMassTablePass({{1e-9 * i, AlarmState::Ok}}); });
    times.Measure([&] { (void)publisher.Status(); });
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

TEST(MqttPublisher, StalledOrStoppedBrokerNeverBlocksTheCaller) {
  test::TraceCapture trace;
  Broker broker;
  ASSERT_TRUE(broker.Start());
  MqttPublisher publisher;
  std::string error;
  PublisherOptions options = Quick();
  // Far below the 2000 events of the first series, so the queue is sure to overflow.
  options.eventBound = 200;
  ASSERT_TRUE(
      publisher.Start({.brokerUrl = broker.Url(), .site = "hall2"}, kSerial, &error, options));
  ASSERT_TRUE(WaitUntil([&] { return publisher.Status().link == LinkState::Connected; }));

  broker.Pause();  // accepts nothing more: the socket fills up
  CallTimes stalled;
  Hammer(publisher, stalled, 2000);
  EXPECT_LT(stalled.maxMicros, 50000);
  // One snapshot serves all three checks. The queue stays at its bound of 200 while further events
  // are dropped.
  const PublisherStatus s = publisher.Status();
  EXPECT_GT(s.spectraDropped, 0u);
  EXPECT_GT(s.eventsDropped, 0u);
  EXPECT_EQ(s.eventsQueued, 200u);

  broker.Stop();
  // Makes the second series run against a link known to be down, not one still thought to be
  // connected.
  ASSERT_TRUE(WaitUntil([&] { return publisher.Status().link == LinkState::Connecting; }));
  CallTimes down;
  Hammer(publisher, down, 500);
  EXPECT_LT(down.maxMicros, 50000);
  std::printf("longest call: %lld us with the broker stalled, %lld us with it stopped\n",
              static_cast<long long>(stalled.maxMicros), static_cast<long long>(down.maxMicros));
  // Each kind of drop is reported once, not per item.
  int full = 0, dropping = 0;
  for (const auto& m : trace.Messages()) {
    full += m.find("further events are dropped") != std::string::npos;
    dropping += m.find("spectra are dropped") != std::string::npos;
  }
  EXPECT_EQ(full, 1) << AllLines(trace);
  EXPECT_EQ(dropping, 1) << AllLines(trace);
  const std::int64_t t0 = test::NowMicros();
  publisher.Stop();
  // The queue is still full and no broker is there, so Stop() must give up on undelivered events
  // instead of waiting for them.
  EXPECT_LT(test::NowMicros() - t0, 2000000);
}

TEST(MqttPublisher, ChunksOfASweepArriveAsOneSpectrumAndAnEvent) {
  Broker broker;
  ASSERT_TRUE(broker.Start());
  MqttPublisher publisher;
  std::string error;
  ASSERT_TRUE(StartInHall2(publisher, broker, &error));
  publisher.PublishStatus(InstrumentState::Scanning);
  Subscriber sub(broker.Port(), kRoot + "#");
  ASSERT_TRUE(sub.WaitForPayload(kRoot + "status", "scanning"));

  SpectrumAssembler assembler(publisher);
  const float first[] = {1e-9f, 2e-9f, 3e-9f};
  const float second[] = {4e-9f, 5e-9f, 6e-9f};  // one point past the sweep's end
  // The second sweep shows that the assembler starts afresh and that the numbering goes on from 1
  // to 2.
  for (int sweep = 0; sweep < 2; ++sweep) {
    // Six points from mass 2 in steps of 0.5 cover the masses 2.0 to 4.5, at indexes 0 to 5.
    assembler.BeginSweep(1700000000000, 2, 0.5, "Torr", 6);
    assembler.Chunk(0, first);
    // Starting at index 4, the values 4e-9 and 5e-9 fill points 4 and 5; 6e-9 would be point 6 and
    // is cut off.
    assembler.Chunk(4, second);  // point 3 never comes
    EXPECT_EQ(assembler.EndSweep(), static_cast<std::uint64_t>(sweep + 1));
  }
  EXPECT_EQ(assembler.EndSweep(), 0u);  // no sweep open
  // Spectrum and event travel on separate topics with different QoS, so each is waited for on its
  // own.
  ASSERT_TRUE(sub.WaitFor([&] { return sub.On(kRoot + "event").size() == 2; }));
  ASSERT_TRUE(sub.WaitFor([&] { return sub.On(kRoot + "spectrum").size() == 2; }));
  const QJsonObject o =
      QJsonDocument::fromJson(QByteArray::fromStdString(sub.On(kRoot + "spectrum")[1].payload))
          .object();
  EXPECT_EQ(o["seq"].toInteger(), 2);
  EXPECT_EQ(o["firstMass"].toDouble(), 2);
  EXPECT_EQ(o["unit"].toString(), "Torr");
  const QJsonArray v = o["values"].toArray();
  ASSERT_EQ(v.size(), 6);
  EXPECT_EQ(static_cast<float>(v[2].toDouble()), 3e-9f);
  // A point that never came is sent as null, which keeps it distinct from a measured zero.
  EXPECT_TRUE(v[3].isNull());
  EXPECT_EQ(static_cast<float>(v[5].toDouble()), 5e-9f);
  const QJsonObject e =
      QJsonDocument::fromJson(QByteArray::fromStdString(sub.On(kRoot + "event")[1].payload))
          .object();
  EXPECT_EQ(e["kind"].toString(), "sweep-end");
  // "sweep" numbers the sweeps and "seq" the events; both are 2 here because the sweep ends are
  // the only events published.
  EXPECT_EQ(e["sweep"].toInteger(), 2);
  EXPECT_EQ(e["seq"].toInteger(), 2);
}

}  // namespace
}  // namespace ostrimo::publish
