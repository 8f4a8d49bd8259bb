// SPDX-License-Identifier: GPL-3.0-or-later
// The document's outputs: when the stream runs and under which name, what a client that comes
// late, goes away or is moved receives, and what the recorder writes from the document's sweep.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "config/EnumerationTexts.h"
#include "data/ScanMode.h"
#include "data/StreamClient.h"
#include "data/SweepProcessor.h"
#include "data/XmlStreamServer.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/DocumentOutputs.h"
#include "instrument/DocumentSnapshot.h"
#include "instrument/GraphDisplay.h"
#include "instrument/StatusDisplay.h"
#include "platform/Format.h"
#include "support/EventLoop.h"
#include "support/TraceCapture.h"

namespace ostrimo::instrument {
namespace {

using test::CountOf;
using test::Elements;
using test::kDeclaration;
using test::StreamClient;
using test::WaitFor;

// Opens without QIODevice::Text, so the \r\n line ends the tests compare arrive unchanged. A file
// that cannot be opened gives an empty string, the same as an empty file; tests that care about
// absence ask QFile::exists instead.
std::string ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The status and graph displays as the outputs reach them, one word per call.
class RecordingDisplays : public StatusDisplay, public GraphDisplay {
 public:
  // Both interfaces append here, so status and graph calls share one list in the order they were
  // made. The overrides with empty bodies leave no entry.
  std::vector<std::string> calls;

  void SetCommActivity(int) override {}
  void StepCommActivity() override {}
  void StepRecordingIndicator() override { calls.push_back("step"); }
  void FilamentDisplay(int, std::uint32_t) override {}
  void DegasDisplay(std::uint32_t) override {}
  void TotalPressureUpdated(float, const std::string& text) override {
    calls.push_back("total " + text);
  }
  void PiraniPressureUpdated(float, const std::string& text) override {
    calls.push_back("pirani " + text);
  }
  void RefreshPressureDisplay() override {}
  void StatusRefreshed(const config::Outputs&) override {}
  void ResetGraphs() override {}
  void GraphUpdate(const data::SampleArray&, std::uint32_t points) override {
    calls.push_back(platform::Format("graph %u", points));
  }
  void LineUpdate(std::uint32_t position) override {
    calls.push_back(platform::Format("line %u", position));
  }
  void PressureHistoryReading(const PressureReading&) override {}
};

class OutputsTest : public ::testing::Test {
 protected:
  // The fixture's members, outputs among them, are built before this runs. The variable therefore
  // has to be set before the first EnsureStream in a test body, so that sockets land in this
  // test's own directory.
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    doc.SampleArray.Resize(30);
    // Sample i holds i * 1e-9, so a received value tells its position: 10e-9 can have come from
    // position 10 alone.
    for (int i = 0; i < 30; ++i) doc.SampleArray[i] = static_cast<float>(i) * 1e-9f;
    QObject::connect(&outputs, &DocumentOutputs::StreamClosed,
                     [this](bool failed) { closed.push_back(failed); });
  }

  // Writes into the fixture's own document and returns a reference to it, so a later call also
  // changes what an earlier reference shows.
  const config::SensorConfiguration& Named(const std::string& name) {
    doc.configuration.communicationParameters.NamedPort = name;
    return doc.configuration;
  }
  // Passes the whole array with a window into it: Chunk(10, 10) sends positions 10 to 19, and
  // values[0] is then 10e-9.
  void Chunk(std::uint32_t start, std::uint32_t count) {
    outputs.StreamChunk(doc.SampleArray, start, count);
  }
  // Returns void because the ASSERT macros need that. It waits for both ends: the client must have
  // read the declaration and the server must report the connection, since a chunk sent before that
  // would not reach the client.
  void Attach(StreamClient& client, const std::string& name) {
    ASSERT_TRUE(client.Connect(data::StreamSocketPath(name)));
    client.StartReading();
    // Compares for equality, not for a prefix: a newly attached client must hold the declaration
    // and nothing of an earlier sweep.
    ASSERT_TRUE(client.WaitFor([](const std::string& t) { return t == kDeclaration; }));
    ASSERT_TRUE(WaitFor([&] { return outputs.Stream() && outputs.Stream()->Connected(); }));
  }

  QTemporaryDir runtime;
  test::TraceCapture traces;
  CPelcorDoc doc;
  RecordingDisplays view;
  // Declared after doc and view because it is built from them, and so destroyed before them. The
  // one view serves as both status and graph display.
  DocumentOutputs outputs{doc, nullptr, view, view};
  std::vector<bool> closed;
};

TEST_F(OutputsTest, NoServicePortNoStreamAndAnUnsafeNameIsRefusedOnce) {
  outputs.EnsureStream(Named(""));
  EXPECT_EQ(outputs.Stream(), nullptr);
  // With no stream, a chunk and an end of sweep must simply pass without effect.
  Chunk(0, 10);
  outputs.StreamSweepEnded();
  // Each bad name comes twice in a row: the repeat must be refused as well but not reported again,
  // which is why both counts below are 1.
  for (const char* name : {"a/b", "a/b", "..", ".."}) {
    outputs.EnsureStream(Named(name));
    EXPECT_EQ(outputs.Stream(), nullptr);
  }
  EXPECT_EQ(traces.CountPrefix("XML stream name \"a/b\" refused"), 1);
  EXPECT_EQ(traces.CountPrefix("XML stream name \"..\" refused"), 1);
  // A refused name must not even lead to the socket directory being created.
  EXPECT_FALSE(QDir(runtime.filePath("ostrimo")).exists());
}

TEST_F(OutputsTest, AClientThatConnectsMidSweepStartsWithTheNextChunk) {
  outputs.EnsureStream(Named("mid"));
  Chunk(0, 10);  // nobody listens yet
  StreamClient client;
  Attach(client, "mid");
  Chunk(10, 10);
  outputs.StreamSweepEnded();
  Chunk(0, 5);  // the next sweep
  outputs.StreamSweepEnded();
  ASSERT_TRUE(client.WaitFor([](const std::string& t) { return CountOf(t, "</Data>\n") == 2; }));
  const auto elements = Elements(client.Text());
  ASSERT_EQ(elements.size(), 2u);
  // The Sample attribute is the start of the first chunk this client got. The chunk at 0 was sent
  // before it connected and is not kept for it, so the element starts at 10 and holds 10 values.
  EXPECT_EQ(elements[0].sample, 10);
  ASSERT_EQ(elements[0].values.size(), 10u);
  EXPECT_FLOAT_EQ(elements[0].values[0], 10e-9f);
  EXPECT_EQ(elements[1].sample, 0);
  EXPECT_EQ(elements[1].values.size(), 5u);
}

TEST_F(OutputsTest, ASweepThatBrokeOffIsClosedBeforeTheNextBegins) {
  outputs.EnsureStream(Named("broken"));
  StreamClient client;
  Attach(client, "broken");
  Chunk(0, 10);
  Chunk(10, 10);  // then the exchange failed: no end of sweep
  // A start back at 0 while an element is still open has to close that element first. The client
  // thus sees 20 values and then 10; without the close it would find 30 in one element.
  Chunk(0, 10);
  outputs.StreamSweepEnded();
  ASSERT_TRUE(client.WaitFor([](const std::string& t) { return CountOf(t, "</Data>\n") == 2; }));
  const auto elements = Elements(client.Text());
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].values.size(), 20u);
  EXPECT_EQ(elements[1].values.size(), 10u);
}

TEST_F(OutputsTest, AClientThatGoesAwayMidSweepGetsANewStreamAtOnce) {
  outputs.EnsureStream(Named("drop"));
  StreamClient first;
  Attach(first, "drop");
  Chunk(0, 10);
  // Waits until all ten samples have arrived, so the close below surely falls inside an open
  // element.
  ASSERT_TRUE(first.WaitFor([](const std::string& t) { return CountOf(t, "<Sample ") == 10; }));
  first.Close();
  ASSERT_TRUE(WaitFor([&] { return !closed.empty(); }));
  // The flag is true when the client broke the connection; the test that moves the stream to
  // another name gets false.
  EXPECT_EQ(closed, std::vector<bool>{true});
  // No EnsureStream call lies between the loss and this check: the outputs replace the stream
  // themselves.
  ASSERT_NE(outputs.Stream(), nullptr);
  const auto messages = traces.Messages();
  // The three messages must stand next to each other in this order, so the search finds the first
  // and the two after it are compared by position.
  const auto at = std::find(messages.begin(), messages.end(), "XML client disconnected");
  ASSERT_NE(at, messages.end());
  ASSERT_LE(at + 3, messages.end());
  EXPECT_EQ(*(at + 1), "The pipe has been ended.");
  EXPECT_EQ(*(at + 2), "XML communication killed");

  StreamClient next;
  Attach(next, "drop");
  Chunk(20, 10);
  outputs.StreamSweepEnded();
  ASSERT_TRUE(next.WaitFor([](const std::string& t) { return CountOf(t, "</Data>\n") == 1; }));
  const auto elements = Elements(next.Text());
  ASSERT_EQ(elements.size(), 1u);
  // The new client's element starts at 20; the ten samples the first client received are not
  // repeated.
  EXPECT_EQ(elements[0].sample, 20);
}

// A second window with the same stream name: the name stays with the first, the second says so
// once and tries again later, restarting cycles do not make it try (and report) at every sweep,
// and it takes the name over once the first lets it go.
TEST_F(OutputsTest, ANameServedElsewhereIsReportedOnceAndTakenOverWhenFree) {
  outputs.EnsureStream(Named("shared"));
  // The first window must hold the name before the second asks for it, or the two would race and
  // the roles could be swapped.
  ASSERT_TRUE(WaitFor([&] { return outputs.Stream() && outputs.Stream()->Listened(); }));
  CPelcorDoc otherDoc;
  otherDoc.configuration.communicationParameters.NamedPort = "shared";
  DocumentOutputs other{otherDoc, nullptr, view, view};
  other.EnsureStream(otherDoc.configuration);
  ASSERT_TRUE(WaitFor(
      [&] { return traces.CountPrefix("XML stream \"shared\" is not served by this window") >= 1; },
      20000))
      << (traces.Messages().empty() ? "" : traces.Messages().back());
  // Cycles restart several times a second; each ensures the stream.
  for (int i = 0; i < 30; ++i) {
    other.EnsureStream(otherDoc.configuration);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QThread::msleep(100);
  }
  EXPECT_EQ(traces.CountPrefix("Unable to create XML pipe"), 1);
  EXPECT_EQ(traces.CountPrefix("XML stream \"shared\" is not served by this window"), 1);
  // A client of the first keeps finding the first.
  StreamClient client;
  Attach(client, "shared");
  client.Close();
  // The client's departure ends the first window's stream. Its replacement has to be listening
  // again before the name is given up below.
  ASSERT_TRUE(WaitFor([&] { return outputs.Stream() && outputs.Stream()->Listened(); }));
  // The first window stops streaming: the second takes the name at its next try.
  outputs.EnsureStream(Named(""));
  // Nothing calls EnsureStream on the second window here, so the takeover must come from its own
  // retry; the long timeout leaves room for that.
  EXPECT_TRUE(WaitFor([&] { return other.Stream() && other.Stream()->Listened(); }, 15000));
}

TEST_F(OutputsTest, ChangingTheServicePortClosesTheElementAndMovesTheStream) {
  outputs.EnsureStream(Named("first"));
  StreamClient client;
  Attach(client, "first");
  Chunk(0, 5);
  ASSERT_TRUE(client.WaitFor([](const std::string& t) { return CountOf(t, "<Sample ") == 5; }));
  // The address serves as identity: ensuring the same name again must keep the running stream, not
  // build another.
  const data::XmlStreamServer* before = outputs.Stream();
  outputs.EnsureStream(Named("first"));
  EXPECT_EQ(outputs.Stream(), before);

  outputs.EnsureStream(Named("second"));
  ASSERT_TRUE(client.WaitFor([&](const std::string&) { return client.Ended(); }));
  // StreamSweepEnded was not called, so the closing tag can come only from ending the stream.
  EXPECT_TRUE(client.Text().ends_with("</Data>\n"));
  EXPECT_EQ(Elements(client.Text()).size(), 1u);
  StreamClient moved;
  Attach(moved, "second");
  ASSERT_TRUE(WaitFor([&] { return closed.size() == 1; }));
  EXPECT_EQ(closed[0], false);
  // The old name's socket file must be gone once the stream has moved.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(data::StreamSocketPath("first"))));

  outputs.EnsureStream(Named(""));
  EXPECT_EQ(outputs.Stream(), nullptr);
  ASSERT_TRUE(moved.WaitFor([&](const std::string&) { return moved.Ended(); }));
}

// A client that stops reading leaves texts the socket does not take. Ending its stream, and
// asking for its name again while it ends, return at once: the stream thread drops what the
// client did not take, and the new stream starts when the old one has gone.
TEST_F(OutputsTest, EndingAStreamNeverWaitsForAClientThatDoesNotRead) {
  const auto stall = [&](StreamClient& client) {
    ASSERT_TRUE(client.Connect(data::StreamSocketPath("stalled"), 5000, 4096));
    // Reads exactly the declaration and then nothing more. Attach would not do here, because its
    // StartReading keeps taking data and the socket would not fill.
    ASSERT_EQ(client.ReadExactly(std::string(kDeclaration).size()), kDeclaration);
    ASSERT_TRUE(WaitFor([&] { return outputs.Stream() && outputs.Stream()->Connected(); }));
    // Chunks until the socket takes no more: after a pause in which every write under way has
    // ended, more than 1000 texts still wait for the client and the next chunk is dropped.
    const auto stalled = [&] {
      for (int i = 0; i < 50; ++i) Chunk(0, 30);
      outputs.Drain();
      // The condition is always false, so this is a plain 100 ms pause that WaitFor spends
      // waiting.
      WaitFor([] { return false; }, 100);
      // Taken after the pause, so that a rise can be put down to the single chunk sent next.
      const long before = outputs.Stream()->Discarded();
      Chunk(0, 30);
      outputs.Drain();
      return WaitFor([&] { return outputs.Stream()->Discarded() > before; }, 100);
    };
    // WaitFor calls stalled again until it returns true; each failed round adds another 51 chunks
    // to what the client has not read.
    ASSERT_TRUE(WaitFor(stalled, 30000));
  };
  outputs.EnsureStream(Named("stalled"));
  StreamClient first;
  stall(first);

  QElapsedTimer elapsed;
  elapsed.start();
  // Leaves the stalled name and asks for it back while its old stream is still ending. Both calls
  // together must stay under 250 ms, so neither may wait for the client; the wait below then
  // checks that the name is served again.
  outputs.EnsureStream(Named("elsewhere"));
  outputs.EnsureStream(Named("stalled"));
  EXPECT_LT(elapsed.elapsed(), 250);
  ASSERT_TRUE(WaitFor([&] {
    return outputs.Stream() && outputs.Stream()->Name() == "stalled" &&
           outputs.Stream()->Listened();
  }));

  StreamClient second;
  stall(second);
  elapsed.restart();
  outputs.EndStreams();
  EXPECT_LT(elapsed.elapsed(), 250);
  EXPECT_EQ(outputs.Stream(), nullptr);
}

// Local time is UTC for the sweep start's time stamps.
class RecordingTest : public OutputsTest {
 protected:
  void SetUp() override {
    OutputsTest::SetUp();
    const char* tz = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer getenv returned. hadTz keeps an unset
    // variable apart from an empty one, so TearDown can restore either.
    savedTz = tz ? tz : "";
    hadTz = tz != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    auto& c = doc.configuration;
    c.scanParameters.ScanSpeed = 10;
    c.scanParameters.SamplesPerAMU = 4;
    c.scanParameters.LowMass = 2;
    c.scanParameters.HighMass = 4;
    c.configurationParameters.Present = 1;
    c.configurationParameters.Serial = 1234;
    c.logFileParameters.Present = 1;
    c.logFileParameters.Mode = 1;
    c.logFileParameters.FileName = path;
    c.logFileParameters.FileRecordingOn = 1;
    c.calibrationParameters.PartialSensitivity = 1e-4;
    c.operatingParameters.Selections.AutoZeroId = config::kIdAutoZeroPerSample;
    doc.SweepStartTime = 1706706307000;  // 2024-01-31 13:05:07 UTC
  }
  void TearDown() override {
    if (hadTz)
      ::setenv("TZ", savedTz.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

  // The base fixture's members exist by now, so runtime can be used here. This only forms the
  // name; no file is created.
  std::string path = runtime.filePath("data.csv").toStdString();
  std::string savedTz;
  bool hadTz = false;
};

TEST_F(RecordingTest, LinesFromTheDocumentsSweepAfterItsConfiguration) {
  outputs.ConfigureRecorder(doc.configuration);
  // Positions 1 and 2 give the first two rows: masses 2.000 and 2.250, a step of 1/4 from
  // SamplesPerAMU, stamped 200 ms apart.
  outputs.RecordChunk(data::RecordKind::MassSweep, doc.SampleArray, 1, 2);
  outputs.RecordingSweepEnded();

  doc.parameterBlock.MassTable = {28, 44};
  doc.parameterBlock.ScanSpeedTable = {0, 9};
  doc.parameterBlock.autozero = 1;
  // Starts the table sweep's clock at the sweep start. The entry with speed 0 brings it to 0.01 s
  // and the one with speed 9 adds 1 s, giving the stamps 07.010 and 08.010 and the final 1.01.
  doc.ElapsedSeconds = 0;
  outputs.RecordChunk(data::RecordKind::MassTable, doc.SampleArray, 0, 2);
  outputs.RecordingSweepEnded();
  EXPECT_DOUBLE_EQ(doc.ElapsedSeconds, 1.01);

  // Pending writes must be finished before the file is read.
  outputs.Drain();
  const std::string text = ReadFile(path);
  ASSERT_EQ(
      text.rfind("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n<ConfigurationData>\r\n", 0),
      0u);
  const auto end = text.find("</ConfigurationData>\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(text.find("<LogFileParameters"), std::string::npos);
  // 22 is the length of the closing tag with its \r\n, so the comparison covers exactly the data
  // rows after the configuration.
  EXPECT_EQ(text.substr(end + 22),
            "2024/01/31 13:05:07.200,    2.000,   1.0000e-09,\r\n"
            "2024/01/31 13:05:07.400,    2.250,   2.0000e-09,\r\n"
            "2024/01/31 13:05:07.010,   28.000,   0.0000e+00,\r\n"
            "2024/01/31 13:05:08.010,   44.000,   1.0000e-09,\r\n");
}

TEST_F(RecordingTest, CalibrationSweepsWriteNothingOtherSweepsStepTheIndicator) {
  // Ten zero words of four bytes. The chunk holds a pointer into this vector, which must outlive
  // both calls.
  std::vector<std::uint8_t> words(4 * 10, 0);
  data::SweepChunk chunk{0, 10, words.data(), words.size()};
  outputs.ConfigureRecorder(doc.configuration);
  // Set after ConfigureRecorder, so the mode must be taken from the configuration passed with the
  // chunk.
  doc.configuration.operatingParameters.Selections.ModeCode = data::kModeCalibration;
  ASSERT_TRUE(data::ProcessSweepChunk(chunk, doc.configuration, doc.SampleArray, outputs, nullptr));
  outputs.RecordingSweepEnded();
  outputs.Drain();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

  doc.configuration.operatingParameters.Selections.ModeCode = data::kModeMassSweep;
  ASSERT_TRUE(data::ProcessSweepChunk(chunk, doc.configuration, doc.SampleArray, outputs, nullptr));
  outputs.RecordingSweepEnded();
  outputs.Drain();
  const std::string text = ReadFile(path);
  // Data rows end in a comma before \r\n, so this counts the ten rows without the configuration
  // lines.
  EXPECT_EQ(CountOf(text, ",\r\n"), 10);
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "step"), 1);
  // The line display moves in both sweeps, while the recording indicator steps just for the one
  // that is written.
  EXPECT_EQ(std::count(view.calls.begin(), view.calls.end(), "line 10"), 2);
}

TEST_F(RecordingTest, SnapshotOfTheDocumentsSweep) {
  doc.configuration.operatingParameters.PressureUnits = "Torr";
  doc.configuration.outputs.FilamentStatus = 3;
  doc.SampleArray.Resize(3);
  const std::string xml = runtime.filePath("sweep.xml").toStdString();
  ASSERT_EQ(SaveXmlSnapshot(doc, xml, nullptr), 0u);
  EXPECT_EQ(ReadFile(xml),
            "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\r\n"
            "<Data LowMass=\"2\" HighMass=\"4\" SamplesPerAMU=\"4\" Units=\"Torr\" "
            "PiraniPressure=\"0\" TotalPressure=\"0\" FilamentStatus=\"3\" Sample=\"0\">\r\n"
            "<Sample Value=\"0\"/>\r\n"
            "<Sample Value=\"1e-09\"/>\r\n"
            "<Sample Value=\"2e-09\"/>\r\n"
            "</Data>\r\n");
  // The directory "none" does not exist, so the save fails. The exact message list also shows that
  // the successful save before it traced nothing.
  const std::string bad = runtime.filePath("none/sweep.xml").toStdString();
  EXPECT_NE(SaveXmlSnapshot(doc, bad, nullptr), 0u);
  EXPECT_EQ(traces.Messages(),
            (std::vector<std::string>{"Unable to save XML file \"" + bad + "\"",
                                      "The system cannot find the file specified."}));
}

}  // namespace
}  // namespace ostrimo::instrument
