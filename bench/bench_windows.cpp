// SPDX-License-Identifier: GPL-3.0-or-later
// Whole sensor windows of the application (main frame, view, graphs, pages) on the offscreen
// platform, each talking to its built-in simulated controller:
//  - graph redraws per second of one window while its controller answers unthrottled, counted
//    over both graphs of the window, so the 40 ms coalescing is checked end to end;
//  - the share of the GUI thread's time spent working with four windows on lines paced at
//    115200 baud: the GUI thread's own CPU time over a fixed wall-clock window (an idle event
//    loop sleeps in poll and costs none);
//  - the lowest line utilisation of sixteen windows running at once at 115200 baud;
//  - resident memory per extra sensor window (1 window against 16).
// The built-in controllers are unpaced (OSTRIMO_SIM_UNPACED=1: every sample of a sweep at once),
// so that the line, the windows and the graphs are what is measured, not the head's scan time.
// Every window records to a file of its own and streams to a client that reads everything.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Headline.h"
#include "StreamReader.h"
#include "data/XmlStreamServer.h"
#include "instrument/CPelcorDoc.h"
#include "instrument/SensorSession.h"
#include "platform/MessageCatalogue.h"
#include "platform/Messages.h"
#include "sim/PtyServer.h"
#include "ui/controls/UserPrompts.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CPelcorApp.h"
#include "ui/view/CPelcorView.h"
#include "ui/view/graph/CGraph.h"

using namespace ostrimo;

namespace {

constexpr int kStartTimeoutMs = 180000;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the event loop for ms, or until done holds (checked every 10 ms).
bool RunEvents(int ms, const std::function<bool()>& done = {}) {
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if ((done && done()) || clock.elapsed() >= ms) loop.quit();
  });
  poll.start(10);
  loop.exec();
  return done && done();
}

// Counts the redraws of every graph inside a widget (whole ones and those of the data alone, as
// the graph asks the plotting library for them) and the frames that reach the window (paint
// events of the plots).
class ReplotCounter : public QObject {
 public:
  explicit ReplotCounter(QWidget* view) {
    for (auto* g : view->findChildren<ui::graph::CGraph*>())
      graphs_.push_back({g, g->ReplotCount()});
    for (QWidget* w : view->findChildren<QWidget*>()) {
      if (w->inherits("QCustomPlot")) w->installEventFilter(this);
    }
  }
  long Redraws() const {
    long n = 0;
    for (const auto& [g, start] : graphs_) n += g->ReplotCount() - start;
    return n;
  }
  std::vector<std::pair<ui::graph::CGraph*, long>> Graphs() const { return graphs_; }
  long paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, e);
  }

 private:
  std::vector<std::pair<ui::graph::CGraph*, long>> graphs_;
};

// The example mass sweep of window i: streaming under the name "bench<i>" and recording to
// "data-<i>.csv" (each window its own socket and file).
std::string Configuration(const QTemporaryDir& dir, std::size_t i) {
  QFile in(OSTRIMO_SOURCE_DIR "/examples/mass-sweep.cfg");
  if (!in.open(QIODevice::ReadOnly)) return {};
  QByteArray text = in.readAll();
  const QByteArray n = QByteArray::number(static_cast<qulonglong>(i));
  text.replace("NamedPort=\"ostrimo\"", "NamedPort=\"bench" + n + "\"");
  text.replace("FileName=\"\"", "FileName=\"" + dir.filePath("data-" + n + ".csv").toUtf8() + "\"");
  text.replace("FileRecordingOn=\"0\"", "FileRecordingOn=\"1\"");
  text.replace("<LogFileParameters\r\n      Mode=\"0\"", "<LogFileParameters\r\n      Mode=\"1\"");
  const QString path = dir.filePath("windows-" + n + ".cfg");
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) return {};
  return path.toStdString();
}

class Windows {
 public:
  // file(i): the configuration of window i.
  explicit Windows(std::function<std::string(std::size_t)> file) : file_(std::move(file)) {
    ui::SetMessageBoxHandler([](QWidget*, const std::string& text, ui::BoxButtons, ui::BoxIcon) {
      std::fprintf(stderr, "message box: %s\n", text.c_str());
      return ui::kAnswerOk;
    });
    ui::DocTemplate t;
    t.createView = [](std::unique_ptr<instrument::CPelcorDoc> doc, data::SoundPlayer* sound) {
      return new ui::CPelcorView(std::move(doc), sound, ui::ViewOptions{true});
    };
    t.initialUpdate = [](QWidget* view, const std::string& f) {
      return static_cast<ui::CPelcorView*>(view)->OnInitialUpdate(f);
    };
    app_ = std::make_unique<ui::CPelcorApp>(t);
  }
  ~Windows() {
    // Each window closes itself once its communications thread has ended.
    for (ui::CPelcorView* v : Views()) {
      int answer = 1;
      platform::SendMessage(v, platform::UWM_QUERY_SHUTDOWN,
                            reinterpret_cast<platform::WParam>(&answer));
    }
    RunEvents(60000, [&] { return app_->MainFrame()->ChildFrames().empty(); });
    app_.reset();
    ui::SetMessageBoxHandler({});
  }

  // Opens windows until there are n, and waits until each has finished a sweep.
  bool Open(std::size_t n) {
    if (!app_->MainFrame() && !app_->InitInstance(file_(0))) return false;
    app_->MainFrame()->resize(1280, 900);
    app_->MainFrame()->show();
    while (Views().size() < n) {
      if (!app_->MainFrame()->NewSensorWindow(file_(Views().size()))) return false;
    }
    return RunEvents(kStartTimeoutMs, [&] {
      const auto views = Views();
      return std::all_of(views.begin(), views.end(), [](auto* v) { return v->Sweeps() >= 1; });
    });
  }

  std::vector<ui::CPelcorView*> Views() const {
    std::vector<ui::CPelcorView*> out;
    if (!app_->MainFrame()) return out;
    for (ui::CChildFrame* f : app_->MainFrame()->ChildFrames()) {
      out.push_back(static_cast<ui::CPelcorView*>(f->View()));
    }
    return out;
  }

 private:
  std::function<std::string(std::size_t)> file_;
  std::unique_ptr<ui::CPelcorApp> app_;
};

// Redraws per second of one window whose controller answers as fast as it can.
void ReplotsUnthrottled(Windows& windows, double seconds) {
  ui::CPelcorView* view = windows.Views().front();
  sim::PtyServer* simulator = view->Session().Simulator();
  simulator->SetPacing(0);
  RunEvents(1000);  // the paced exchange in flight ends
  ReplotCounter counter(view);
  const long sweeps0 = view->Sweeps();
  const auto requests0 = simulator->Stats().requests;
  QElapsedTimer wall;
  wall.start();
  RunEvents(static_cast<int>(seconds * 1000));
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  const double replots = static_cast<double>(counter.Redraws()) / elapsed;
  std::printf(
      "unthrottled: %ld sweeps, %llu exchanges in %.2f s; graph redraws:", view->Sweeps() - sweeps0,
      static_cast<unsigned long long>(simulator->Stats().requests - requests0), elapsed);
  for (const auto& [graph, start] : counter.Graphs()) {
    std::printf(" graph %s %.1f/s,", qPrintable(graph->objectName()),
                static_cast<double>(graph->ReplotCount() - start) / elapsed);
  }
  std::printf(" window %.1f/s; plot paint events %.1f/s\n", replots,
              static_cast<double>(counter.paints) / elapsed);
  simulator->SetPacing(sim::PtyServer::kFollowLine);
  bench::Headline("graph_replots_per_s", replots, "/s");
}

// The GUI thread's CPU time over a fixed wall-clock window, as a share of it.
void GuiBusy(Windows& windows, double seconds) {
  long sweeps0 = 0;
  for (auto* v : windows.Views()) sweeps0 += v->Sweeps();
  std::printf("4 windows: measuring for %.0f s\n", seconds);
  std::fflush(stdout);
  QElapsedTimer wall;
  wall.start();
  const double cpu0 = ThreadCpuSeconds();
  RunEvents(static_cast<int>(seconds * 1000));
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  long sweeps = -sweeps0;
  for (auto* v : windows.Views()) sweeps += v->Sweeps();
  std::printf("4 windows: GUI thread worked %.3f s of %.3f s, %ld sweeps\n", cpu, elapsed, sweeps);
  bench::Headline("gui_busy_4_windows", 100.0 * cpu / elapsed, "%");
}

// The line time of each window's controller over a fixed wall-clock window.
void LineUtilisation(Windows& windows, double seconds) {
  const auto views = windows.Views();
  std::vector<double> line0;
  for (auto* v : views) line0.push_back(v->Session().Simulator()->LineSeconds());
  std::printf("%zu windows: measuring for %.0f s\n", views.size(), seconds);
  std::fflush(stdout);
  QElapsedTimer wall;
  wall.start();
  RunEvents(static_cast<int>(seconds * 1000));
  const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
  double lowest = 100, sum = 0;
  std::printf("%zu windows, line utilisation %%:", views.size());
  for (std::size_t i = 0; i < views.size(); ++i) {
    const double u = 100.0 * (views[i]->Session().Simulator()->LineSeconds() - line0[i]) / elapsed;
    std::printf(" %.1f", u);
    lowest = std::min(lowest, u);
    sum += u;
  }
  std::printf(" (mean %.1f)\n", sum / static_cast<double>(views.size()));
  bench::Headline("windows16_line_utilisation_min", lowest, "%");
}

}  // namespace

// Arguments name the parts to run (replots, busy, lines); none runs all of them. One part alone
// serves profiling.
int main(int argc, char** argv) {
  std::vector<std::string> parts(argv + 1, argv + argc);
  const auto wanted = [&](const char* part) {
    return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
  };
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("OSTRIMO_SIM_UNPACED", "1");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  QApplication app(argc, argv);
  std::vector<std::string> files;
  // Every window records and streams to a client that reads all it gets.
  std::vector<std::unique_ptr<bench::StreamReader>> clients;
  for (std::size_t i = 0; i < 16; ++i) {
    files.push_back(Configuration(home, i));
    if (files.back().empty()) {
      std::fprintf(stderr, "cannot write the configuration\n");
      return 1;
    }
    clients.push_back(
        std::make_unique<bench::StreamReader>(data::StreamSocketPath("bench" + std::to_string(i))));
  }
  Windows windows([&files](std::size_t i) { return files[i % files.size()]; });
  if (!windows.Open(1)) {
    std::fprintf(stderr, "the first window did not sweep\n");
    return 1;
  }
  if (wanted("replots")) ReplotsUnthrottled(windows, 5);
  RunEvents(3000);
  const long rss1 = ResidentKiB();
  if (!windows.Open(4)) {
    std::fprintf(stderr, "four windows did not sweep\n");
    return 1;
  }
  RunEvents(2000);
  if (wanted("busy")) GuiBusy(windows, 10);
  if (!wanted("lines") && !wanted("rss")) return 0;
  if (!windows.Open(16)) {
    std::fprintf(stderr, "sixteen windows did not sweep\n");
    return 1;
  }
  RunEvents(2000);
  if (wanted("lines")) LineUtilisation(windows, 10);
  const long rss16 = ResidentKiB();
  std::printf("resident memory: %ld KiB with 1 window, %ld KiB with 16\n", rss1, rss16);
  bench::Headline("rss_per_window", static_cast<double>(rss16 - rss1) / 15 / 1024, "MiB");
  std::uint64_t streamed = 0;
  for (const auto& c : clients) streamed += c->Bytes();
  std::printf("stream clients read %llu bytes\n", static_cast<unsigned long long>(streamed));
  return 0;
}
