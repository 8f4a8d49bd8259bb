// SPDX-License-Identifier: GPL-3.0-or-later
// The XML data stream with a real client on its socket: the elements of several sweeps, a client
// that stops reading, one that goes away, and the names and places of the sockets.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>

#include "data/StreamClient.h"
#include "data/XmlDataItem.h"
#include "data/XmlStreamServer.h"
#include "platform/MessageCatalogue.h"
#include "support/EventLoop.h"
#include "support/TraceCapture.h"
#include "trace/DebugSwitches.h"

namespace ostrimo::data {
namespace {

using test::CountOf;
using test::Element;
using test::Elements;
using test::StreamClient;
using test::WaitFor;

using test::kDeclaration;

// Stands in for the sensor view: collects the stream threads' reports.
class Report : public QObject {
 public:
  // thread holds the address of the server that ended, which lets a test with several servers tell
  // whose report it is. failed comes from a nonzero lParam.
  struct Closed {
    platform::WParam thread;
    bool failed;
  };
  // Kept in order of arrival; tests wait for its size to grow before they read an entry.
  std::vector<Closed> closed;

 protected:
  bool event(QEvent* e) override {
    // Only the closed message is taken and marked as handled; other events go on to QObject.
    if (auto* m = platform::AsMessage(e, platform::UWM_XML_CLOSED)) {
      closed.push_back({m->wParam, m->lParam != 0});
      return true;
    }
    return QObject::event(e);
  }
};

// sample is the position in the sweep of the first value. The other fields are fixed, so that
// tests can spell out the expected tag as a literal. The server takes over the returned item
// through PostData.
std::unique_ptr<XmlDataItem> Item(int sample, std::vector<float> values) {
  XmlDataFields f;
  f.LowMass = 1;
  f.HighMass = 2;
  f.SamplesPerAMU = 4;
  f.Units = "Torr";
  f.PiraniPressure = 0.5f;
  f.TotalPressure = 2e-6f;
  f.FilamentStatus = 3;
  f.Sample = sample;
  return std::make_unique<XmlDataItem>(f, std::move(values));
}

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime.isValid());
    // StreamSocketPath() builds on this variable, so the sockets of each test land in its own
    // temporary folder, as <runtime>/ostrimo/<name>.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  }

  // A started server opened under name, with a reading client once it has the declaration.
  void Open(XmlStreamServer& server, const std::string& name) {
    server.Start();
    // The report object belongs to the fixture and therefore outlives the servers, which are
    // locals of the test bodies.
    server.PostOpen(name, &report);
  }
  void Attach(XmlStreamServer& server, StreamClient& client, const std::string& name) {
    ASSERT_TRUE(client.Connect(StreamSocketPath(name)));
    client.StartReading();
    // Equality, not a search: before the first item is posted the client must have received the
    // declaration and nothing else.
    ASSERT_TRUE(client.WaitFor([](const std::string& t) { return t == kDeclaration; }));
    // The client can have its text before the test sees the server's state change, so the server's
    // side is awaited separately.
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));
  }

  // Declared first and so destroyed last: the folder stays until the traces and the report are
  // gone.
  QTemporaryDir runtime;
  test::TraceCapture traces;
  Report report;
};

TEST_F(StreamTest, EachSweepBecomesOneDataElement) {
  XmlStreamServer server(nullptr);
  Open(server, "sweeps");
  StreamClient client;
  Attach(server, client, "sweeps");
  for (int sweep = 0; sweep < 3; ++sweep) {
    // A sweep is posted as two items, values 0 and 1 and then value 2. The second item must add
    // sample lines to the open element without a tag of its own; PostEndOfSweep() closes it.
    server.PostData(Item(0, {1e-9f, 2.5e-10f}));
    server.PostData(Item(2, {-3e-12f}));
    server.PostEndOfSweep();
  }
  // A socket delivers text in arbitrary pieces, so the test waits for the third end tag before it
  // compares the whole text.
  ASSERT_TRUE(client.WaitFor([](const std::string& t) { return CountOf(t, "</Data>\n") == 3; }));
  const std::string sweep =
      "<Data LowMass=\"1\" HighMass=\"2\" SamplesPerAMU=\"4\" Units=\"Torr\" "
      "PiraniPressure=\"0.5\" "
      "TotalPressure=\"2e-06\" FilamentStatus=\"3\" Sample=\"0\">\n"
      "<Sample Value=\"1e-09\"/>\n"
      "<Sample Value=\"2.5e-10\"/>\n"
      "<Sample Value=\"-3e-12\"/>\n"
      "</Data>\n";
  EXPECT_EQ(client.Text(), kDeclaration + sweep + sweep + sweep);
  for (const Element& e : Elements(client.Text())) {
    EXPECT_EQ(e.sample, 0);
    EXPECT_EQ(e.values.size(), 3u);
  }

  // An orderly close has four visible results, checked below: a report without failure, the end of
  // the client's connection, the removal of the socket file and the closing traces.
  server.PostClose();
  ASSERT_TRUE(WaitFor([&] { return report.closed.size() == 1; }));
  EXPECT_EQ(report.closed[0].thread, reinterpret_cast<platform::WParam>(&server));
  EXPECT_FALSE(report.closed[0].failed);
  EXPECT_TRUE(client.WaitFor([&](const std::string&) { return client.Ended(); }));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(StreamSocketPath("sweeps"))));
  const std::string path = StreamSocketPath("sweeps");
  // The whole list is compared, so an additional or reordered trace message fails the test as
  // well.
  EXPECT_EQ(
      traces.Messages(),
      (std::vector<std::string>{
          "Create XML pipe \"" + path + "\"", "XML output stream \"sweeps\" successfully created",
          "XML listener connected", "XML stream being shut down", "XML communication killed"}));
}

// Linux keeps one folder per thread of the process in /proc/self/task, so the number of entries is
// the number of threads.
int ThreadCount() {
  return static_cast<int>(
      QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The stream's messages and its socket share one thread: a client's arrival, the writes and the
// end all happen there.
TEST_F(StreamTest, AStreamRunsOnOneThread) {
  // Counted before the server exists, so that threads already running in the test process cancel
  // out.
  const int before = ThreadCount();
  {
    XmlStreamServer server(nullptr);
    Open(server, "single");
    StreamClient client;  // read here, without a thread of its own
    ASSERT_TRUE(client.Connect(StreamSocketPath("single")));
    // No thread collects text here, so the read asks for exactly the length of the declaration and
    // leaves later bytes in the socket.
    ASSERT_EQ(client.ReadExactly(std::string(kDeclaration).size()), kDeclaration);
    ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));
    server.PostData(Item(0, {1, 2}));
    const std::string expected =
        "<Data LowMass=\"1\" HighMass=\"2\" SamplesPerAMU=\"4\" Units=\"Torr\" "
        "PiraniPressure=\"0.5\" TotalPressure=\"2e-06\" FilamentStatus=\"3\" Sample=\"0\">\n"
        "<Sample Value=\"1\"/>\n<Sample Value=\"2\"/>\n";
    // The expected text has no end tag: samples go out as their item arrives, without waiting for
    // the end of the sweep.
    EXPECT_EQ(client.ReadExactly(expected.size()), expected);
    EXPECT_EQ(ThreadCount(), before + 1);
    server.PostClose();
    ASSERT_TRUE(WaitFor([&] { return report.closed.size() == 1; }));
  }
  // Leaving the block destroys the server, and its thread must be gone by then.
  EXPECT_EQ(ThreadCount(), before);
}

TEST_F(StreamTest, ASlowClientLosesWholeChunksCountedAndMemoryStaysBounded) {
  XmlStreamServer server(nullptr);
  Open(server, "slow");
  StreamClient client;
  // Attach() is not used, because it starts the reading that would keep the socket drained.
  ASSERT_TRUE(client.Connect(StreamSocketPath("slow"), 5000, 4096));
  ASSERT_EQ(client.ReadExactly(std::string(kDeclaration).size()), kDeclaration);
  ASSERT_TRUE(WaitFor([&] { return server.Connected(); }));

  // The client reads nothing more: items pile up as outstanding writes.
  QElapsedTimer elapsed;
  elapsed.start();
  constexpr int kItems = 400;
  constexpr int kSize = 100;
  for (int i = 0; i < kItems; ++i) {
    // Every value of item i is i itself, so the received values tell later which items arrived and
    // whether they are whole.
    server.PostData(Item(i * kSize, std::vector<float>(kSize, static_cast<float>(i))));
  }
  std::size_t peak = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        peak = std::max(peak, server.Outstanding());
        // Discarded items count as handled too; otherwise this wait could not reach 400 when some
        // are dropped.
        return server.ItemsHandled() == static_cast<std::uint64_t>(kItems);
      },
      30000));
  // The bound leaves room for one item of 100 values on top of the limit.
  EXPECT_LE(peak, XmlStreamServer::kOutstandingLimit + kSize);
  const long dropped = server.Discarded();
  // Both bounds matter: without a drop the test would show nothing about discarding, and with
  // nothing but drops there would be no data to check for completeness.
  ASSERT_GT(dropped, 0);
  ASSERT_LT(dropped, kItems);

  // Reading again: everything that was not dropped arrives, item by item.
  client.StartReading();
  // The end tag is the last text written, and the socket keeps the order, so its arrival means
  // that all surviving samples have arrived before it.
  server.PostEndOfSweep();
  ASSERT_TRUE(
      client.WaitFor([](const std::string& t) { return t.find("</Data>\n") != t.npos; }, 30000));

  // The drops are reported with their running count, the first at once, then at most once a
  // second, the last with the total when the stream ends.
  const qint64 dropping = elapsed.elapsed();
  server.PostClose();
  ASSERT_TRUE(WaitFor([&] { return report.closed.size() == 1; }));
  std::vector<std::string> counts;
  for (const auto& m : traces.Messages()) {
    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test.
    if (m.rfind("XML client slow to respond", 0) == 0) counts.push_back(m);
  }
  ASSERT_GE(counts.size(), 2u);
  EXPECT_EQ(counts[0], "XML client slow to respond, started discarding packets");
  EXPECT_EQ(counts[1], "XML client slow to respond, 1 packets have been discarded");
  EXPECT_EQ(counts.back(), "XML client slow to respond, " + std::to_string(dropped) +
                               " packets have been discarded");
  // Three lines are allowed regardless of time: the start, the first count and the final total.
  // Each full second adds one, so 2500 ms allow 3 + 2 = 5.
  EXPECT_LE(counts.size(), 3u + static_cast<std::size_t>(dropping / 1000));
  const auto elements = Elements(client.Text());
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0].sample, 0);
  // With 150 items dropped, for example, (400 - 150) * 100 = 25000 values must remain.
  EXPECT_EQ(elements[0].values.size(), static_cast<std::size_t>((kItems - dropped) * kSize));
  std::map<float, int> perItem;
  for (float v : elements[0].values) ++perItem[v];
  // An item seen at all must be seen with all its 100 values; a smaller number would mean that a
  // chunk was cut.
  for (const auto& [item, n] : perItem) EXPECT_EQ(n, kSize) << "item " << item;
}

TEST_F(StreamTest, WithTraceXmlEveryRequestIsTracedAndFreedOnce) {
  // Switched on before the stream opens, so that the write of the declaration is traced as number
  // 1.
  trace::Debug().traceXml = true;
  XmlStreamServer server(nullptr);
  Open(server, "traced");
  StreamClient client;
  ASSERT_TRUE(client.Connect(StreamSocketPath("traced"), 5000, 4096));
  ASSERT_EQ(client.ReadExactly(std::string(kDeclaration).size()), kDeclaration);
  // The "<=" line marks the completion of write 1, so once it is there the "=>" line of the same
  // write can be looked for.
  ASSERT_TRUE(WaitFor([&] { return traces.CountPrefix("<= XML [1] (0x") == 1; }));
  const auto first = traces.Messages();
  EXPECT_NE(std::find_if(first.begin(), first.end(),
                         [](const std::string& m) {
                           // The written text, its line end shown escaped.
                           return m.rfind("=> XML [1] (0x", 0) == 0 &&
                                  m.ends_with("encoding=\"us-ascii\"?>\\n");
                         }),
            first.end());

  // A client that stops reading: sooner or later the socket takes no more, and writes are still
  // pending when the stream ends.
  std::uint64_t posted = 0;
  while (posted < 4000) {
    for (int i = 0; i < 5; ++i, ++posted) server.PostData(Item(0, std::vector<float>(100, 1.0f)));
    // Five items make 500 values. While the socket still takes data the count falls below 500
    // within the 300 ms; the first wait that runs out shows that writes are stuck, and the loop
    // ends with them pending.
    if (!WaitFor([&] { return server.ItemsHandled() == posted && server.Outstanding() < 500; },
                 300)) {
      break;
    }
  }
  ASSERT_LT(posted, 4000u);
  server.PostClose();
  ASSERT_TRUE(WaitFor([&] { return report.closed.size() == 1; }, 10000));
  // The switch is shared by the whole process, so it is turned off again for the tests that
  // follow.
  trace::Debug().traceXml = false;

  int written = 0, completed = 0, pending = 0, lastSerial = 0;
  for (const auto& m : traces.Messages()) {
    if (m.rfind("=> XML [", 0) == 0) {
      ++written;
      // "=> XML [" is eight characters long, so the number starts at index 8, and stoi stops at
      // the closing bracket: "=> XML [12]" gives 12.
      lastSerial = std::stoi(m.substr(8));
    }
    // Each comparison adds 0 or 1, so a message raises at most the counter whose wording it
    // carries.
    completed += m.rfind("<= XML [", 0) == 0 && m.ends_with(") deleted");
    pending += m.ends_with("Deleted XML write request during shutdown");
  }
  EXPECT_EQ(lastSerial, written);  // numbered from 1 in the order written
  EXPECT_GT(pending, 0);
  // Every write ends exactly once: completed, or freed at the end of the stream.
  EXPECT_EQ(completed + pending, written);
  EXPECT_EQ(traces.Count("?? Got NULL pointer from list"), 0);
  EXPECT_EQ(server.Outstanding(), 0u);
}

TEST_F(StreamTest, AClientThatGoesAwayEndsTheStreamAsFailed) {
  XmlStreamServer server(nullptr);
  Open(server, "gone");
  StreamClient client;
  Attach(server, client, "gone");
  server.PostData(Item(0, {1, 2}));
  // Both samples must arrive first, so that the failure reported below comes from the client's
  // leaving and not from a stream that never worked.
  ASSERT_TRUE(client.WaitFor([](const std::string& t) { return CountOf(t, "<Sample ") == 2; }));
  client.Close();
  ASSERT_TRUE(WaitFor([&] { return report.closed.size() == 1; }));
  EXPECT_TRUE(report.closed[0].failed);
  EXPECT_FALSE(server.Connected());
  const auto messages = traces.Messages();
  const auto at = std::find(messages.begin(), messages.end(), "XML client disconnected");
  ASSERT_NE(at, messages.end());
  // Makes sure that two more messages follow the one found, since they are dereferenced next.
  ASSERT_LE(at + 3, messages.end());
  EXPECT_EQ(*(at + 1), "The pipe has been ended.");
  EXPECT_EQ(*(at + 2), "XML communication killed");
  // Items for a stream that has ended are dropped.
  server.PostData(Item(2, {3}));
  // Gives the stream's thread up to five seconds to finish before the count is read.
  server.Wait(5000);
  EXPECT_EQ(server.Outstanding(), 0u);
}

TEST_F(StreamTest, SocketsLiveInAPrivateDirectoryUnderACheckedName) {
  for (const char* name : {"ostrimo", "RGA-1.stream_2", "x.y"}) {
    EXPECT_TRUE(ValidServicePortName(name)) << name;
  }
  // Allowed characters are not enough: ".", ".." and "x..y" consist of nothing else and are still
  // refused. The last name is a letter outside ASCII in UTF-8.
  for (const char* name : {"", ".", "..", "a/b", "../etc", "x..y", "a b", "a\\b", "\xc3\xa9"}) {
    EXPECT_FALSE(ValidServicePortName(name)) << name;
  }
  EXPECT_EQ(StreamSocketPath("rga"), runtime.path().toStdString() + "/ostrimo/rga");

  const std::string loose = runtime.filePath("loose").toStdString();
  ASSERT_EQ(::mkdir(loose.c_str(), 0755), 0);
  // An existing folder of the user's own is accepted, but its mode is tightened from 0755 to 0700,
  // as the stat below confirms.
  EXPECT_EQ(EnsurePrivateDirectory(loose), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(loose.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string link = runtime.filePath("link").toStdString();
  ASSERT_EQ(::symlink(loose.c_str(), link.c_str()), 0);
  // The link leads to a folder that has just been accepted, so being a link is the only reason
  // left to refuse it.
  EXPECT_NE(EnsurePrivateDirectory(link), 0u);
  if (::chown(loose.c_str(), 65534, 65534) == 0) {  // possible as root only
    EXPECT_EQ(EnsurePrivateDirectory(loose), platform::kErrorAccessDenied);
  }
}

// The stream folder was made beforehand by someone else (or is a file, or a link): it is never
// used; the stream goes to a new private folder, and the log says why and where.
TEST_F(StreamTest, AnUnusableStreamFolderGivesWayToAPrivateOne) {
  // A proper private folder as the link's target: the link case must be refused for the link
  // alone.
  const std::string elsewhere = runtime.filePath("elsewhere").toStdString();
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    // Puts the obstacle at the given path and returns whether that succeeded; problem is the
    // wording expected in the log.
    std::function<bool(const std::string&)> plant;
    std::string problem;
  };
  const Case cases[] = {
      {[](const std::string& p) {
         return ::mkdir(p.c_str(), 0700) == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
       },
       "it is owned by another user (user id 65534)"},
      {[&](const std::string& p) { return ::symlink(elsewhere.c_str(), p.c_str()) == 0; },
       "it is a symbolic link"},
      {[](const std::string& p) {
         QFile f(QString::fromStdString(p));
         return f.open(QIODevice::WriteOnly);
       },
       "it is not a folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    // A runtime folder of its own for each case: the private folder is kept for the process.
    const QString caseRuntime = runtime.filePath(QString("r%1").arg(++n));
    ASSERT_TRUE(QDir().mkpath(caseRuntime));
    qputenv("XDG_RUNTIME_DIR", caseRuntime.toUtf8());
    const std::string preferred = caseRuntime.toStdString() + "/ostrimo";
    if (!c.plant(preferred)) {
      EXPECT_NE(::geteuid(), 0u) << "cannot plant: " << c.problem;  // chown needs root
      continue;
    }
    // A name of its own for each case keeps the success message of an earlier case from satisfying
    // the wait below.
    const std::string name = "fallback" + std::to_string(n);
    XmlStreamServer server(nullptr);
    Open(server, name);
    ASSERT_TRUE(WaitFor([&] {
      return traces.CountPrefix("XML output stream \"" + name + "\" successfully created") == 1;
    }));
    // Asked for only after the stream was created, when the choice of folder has been made.
    const std::string directory = StreamSocketDirectory();
    EXPECT_NE(directory, preferred);
    EXPECT_EQ(traces.Count("XML stream folder \"" + preferred + "\" not used: " + c.problem +
                           "; the streams are in \"" + directory + "\""),
              1);
    struct stat st {};
    // lstat does not follow links, so the folder itself is examined and a link to a folder would
    // not pass.
    ASSERT_EQ(::lstat(directory.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    StreamClient client;
    Attach(server, client, name);
    server.PostClose();
    ASSERT_TRUE(WaitFor([&] { return report.closed.size() == static_cast<std::size_t>(n); }));
    QDir(QString::fromStdString(directory)).removeRecursively();
  }
}

TEST_F(StreamTest, AStaleSocketIsReplacedALiveOneIsNot) {
  const std::string directory = StreamSocketDirectory();
  // bind() creates the socket file but not its parent folder, so the folder has to exist first.
  ASSERT_EQ(EnsurePrivateDirectory(directory), 0u);
  const std::string path = StreamSocketPath("stale");
  {  // a socket file left behind by a program that ended
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and its last byte is left out of the copy, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the file, and closing the descriptor does not remove it, which leaves the
    // stale socket this test needs.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  XmlStreamServer server(nullptr);
  Open(server, "stale");
  StreamClient client;
  // Nobody listens on the leftover file, so a successful connection proves that the server put its
  // own socket in its place.
  Attach(server, client, "stale");

  // The same name again while the first stream still serves its client... and while one listens.
  XmlStreamServer waiting(nullptr);
  Open(waiting, "busy");
  ASSERT_TRUE(WaitFor(
      [&] { return traces.Count("XML output stream \"busy\" successfully created") == 1; }));
  XmlStreamServer second(nullptr);
  Open(second, "busy");
  // The lambda after << runs only when the wait fails, and adds all traces to the failure message.
  ASSERT_TRUE(WaitFor([&] { return report.closed.size() == 1; })) << [&] {
    std::string all;
    for (const auto& m : traces.Messages()) all += m + "\n";
    return all;
  }();
  // The report must name the second server; the one already listening keeps its socket.
  EXPECT_EQ(report.closed[0].thread, reinterpret_cast<platform::WParam>(&second));
  EXPECT_EQ(traces.Count("Unable to create XML pipe \"" + StreamSocketPath("busy") + "\""), 1);
  EXPECT_EQ(traces.Count("Address already in use"), 1);

  XmlStreamServer refused(nullptr);
  Open(refused, "../escape");
  ASSERT_TRUE(WaitFor([&] { return report.closed.size() == 2; })) << report.closed.size();
  EXPECT_EQ(traces.Count("XML stream name \"../escape\" refused: a service port name may hold only "
                         "letters, digits, \".\", \"_\" and \"-\""),
            1);
  // Joined to the socket folder, "../escape" would lead to <runtime>/escape, so this is where a
  // file would appear if the name were used.
  EXPECT_FALSE(QFile::exists(runtime.filePath("escape")));
}

}  // namespace
}  // namespace ostrimo::data
