// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware check and download through the boot loader, against the simulated controller.

#include <gtest/gtest.h>

#include <QObject>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "device/FirmwareDownload.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "sim/PtyServer.h"
#include "sim/SimulatedInstrument.h"
#include "support/EventLoop.h"
#include "support/TraceCapture.h"

using namespace ostrimo;
using namespace ostrimo::device;
using namespace ostrimo::platform;

namespace {

// Drives firmware checks and downloads through a CSerialThread connected over a pseudo-terminal to
// a simulated controller, and judges them by result codes, progress messages, trace lines and the
// controller's own counters. Run posts a request that names View and ProgressWindow as receivers,
// then waits until View has seen the completion message. Both receivers only store what arrives,
// so the tests read plain fields after Run returns. The port must be open before a request is
// posted, which SetUp ensures. Simulator state is reached through WithController or Stats, and
// faults have to be set before Run.
class View : public QObject {
 public:
  bool opened = false, complete = false, terminated = false;
  ErrorCode result = 0;

 protected:
  bool event(QEvent* e) override {
    if (AsMessage(e, UWM_PORT_OPEN)) return opened = true;
    if (auto* m = AsMessage(e, UWM_DOWNLOAD_COMPLETE)) {
      // Taking the request back also ends its life here: the temporary pointer frees it at the end
      // of the statement.
      EXPECT_TRUE(m->Take<DownloadRequest>() != nullptr);
      result = static_cast<ErrorCode>(m->lParam);
      return complete = true;
    }
    if (AsMessage(e, UWM_THREAD_TERMINATED)) return terminated = true;
    return QObject::event(e);
  }
};

// Stands in for the progress display. The values of -1 mean that no such message has come yet.
class ProgressWindow : public QObject {
 public:
  long low = -1, high = -1, last = -1, highest = -1;
  bool shown = false, closed = false;
  std::vector<std::string> status;

 protected:
  bool event(QEvent* e) override {
    if (auto* m = AsMessage(e, UWM_PROGRESS_RANGE)) {
      low = static_cast<long>(m->wParam);
      high = static_cast<long>(m->lParam);
      return true;
    }
    if (auto* m = AsMessage(e, UWM_PROGRESS_POS)) {
      last = static_cast<long>(m->wParam);
      // Kept apart from last so that a bar which overshoots and then falls back is noticed.
      highest = std::max(highest, last);
      return true;
    }
    if (auto* m = AsMessage(e, UWM_PROGRESS_STATUS)) {
      auto text = m->Take<std::string>();
      status.push_back(text ? *text : "");
      return true;
    }
    if (AsMessage(e, UWM_PROGRESS_SHOW)) return shown = true;
    if (AsMessage(e, UWM_SHUTDOWN_PROGRESS)) return closed = true;
    return QObject::event(e);
  }
};

std::vector<std::uint8_t> Bytes(const FirmwareImage& image) {
  // Only the first length bytes count as the image, whatever the size of the container.
  return {image.bytes.begin(), image.bytes.begin() + image.length};
}

// A dump of n bytes with a recognisable pattern.
std::string WriteDump(const QTemporaryDir& dir, std::uint32_t n) {
  const std::string path = dir.filePath("image.dump").toStdString();
  std::ofstream out(path);
  out << "image.elf:     file format elf32-littlearm\n\nContents of section .text:\n";
  // A row holds 16 bytes and the last may be shorter: with n = 3500 it starts at 3488 and holds
  // 12.
  for (std::uint32_t a = 0; a < n; a += 16) {
    std::string ascii;
    out << Format(" %04x", a);
    for (std::uint32_t i = a; i < std::min(n, a + 16); ++i) {
      if ((i - a) % 4 == 0) out << ' ';
      // As 7 is odd, the pattern runs through 256 different values before repeating; the first row
      // begins 030a1118 1f262d34.
      const auto b = static_cast<std::uint8_t>(i * 7 + 3);
      out << Format("%02x", b);
      ascii += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
    }
    out << "  " << ascii << "\n";
  }
  // The stream's destructor flushes and closes the file on return, so the caller can hand the path
  // straight to Run.
  return path;
}

class Download : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ParseFirmwareImage(kEmbeddedFirmware, demo, nullptr), 0u);
    auto c = std::make_unique<sim::SimulatedInstrument>(sim::Pacing::Unpaced);
    server = std::make_unique<sim::PtyServer>(std::move(c));
    ASSERT_TRUE(server->Start());
    thread = std::make_unique<CSerialThread>(0.5);
    thread->Start();
    thread->PostOpenPort(server->SlavePath(), &view);
    ASSERT_TRUE(test::WaitFor([&] { return view.opened; }));
  }
  // The thread is stopped and destroyed before the server whose terminal it has open. The
  // receivers are declared ahead of both and so outlive them.
  void TearDown() override {
    thread->PostTermination();
    test::WaitFor([&] { return view.terminated; });
    thread.reset();
    server.reset();
  }
  ErrorCode Run(bool force = false, const std::string& firmware = kEmbeddedFirmware) {
    auto r = std::make_unique<FirmwareDownloadRequest>();
    r->ownerView = &view;
    r->progress = &progress;
    r->extraSeconds = 0.5;
    r->force = force;
    r->firmware = firmware;
    // Cleared because a test may call Run more than once; a flag left over from the previous run
    // would end the wait at once.
    view.complete = false;
    // The request is handed over as a pointer to the base type, the same type View names when it
    // takes it back.
    PostMessage(thread->Queue(), UWM_REQUEST_DOWNLOAD, 0, 0,
                Hand(std::unique_ptr<DownloadRequest>(std::move(r))));
    EXPECT_TRUE(test::WaitFor([&] { return view.complete; }, 20000));
    // The closing message may arrive after the completion. The outcome of this wait is ignored, so
    // a test that cares checks progress.closed itself.
    test::WaitFor([&] { return progress.closed; }, 1000);
    return view.result;
  }
  // Edits a copy of the current faults and writes it back, so faults set by earlier calls stay on
  // unless the change clears them.
  void Faults(const std::function<void(sim::SimFaults&)>& change) {
    server->WithController([&](sim::SimController& c) {
      auto f = c.Faults();
      change(f);
      c.SetFaults(f);
    });
  }
  sim::SimStats Stats() { return server->Stats(); }

  // Declared first, hence destroyed last: it is still there while the thread and server go down.
  test::TraceCapture capture;
  FirmwareImage demo;
  View view;
  ProgressWindow progress;
  std::unique_ptr<sim::PtyServer> server;
  std::unique_ptr<CSerialThread> thread;
};

}  // namespace

TEST_F(Download, ControllerWithTheImageIsNotReset) {
  server->WithController([&](sim::SimController& c) { c.SetRunningImage(Bytes(demo)); });
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(Stats().resets, 0u);
  EXPECT_FALSE(progress.shown);
  EXPECT_TRUE(progress.closed);
  // The range is the full 28096 even when nothing is downloaded: 24576 for the image, 960 and
  // 2560.
  EXPECT_EQ(progress.high, 0x6000 + 960 + 2560);
  EXPECT_EQ(capture.Count("No download required; code is consistent"), 1);
  EXPECT_EQ(capture.Count(Format("Memory checksum on 24576 bytes: 0x%08x", demo.Checksum())), 1);
}

TEST_F(Download, ControllerWithAnotherImageIsResetAndProgrammed) {
  EXPECT_EQ(Run(), 0u);
  const auto s = Stats();
  EXPECT_EQ(s.resets, 1u);
  EXPECT_EQ(s.bootRecords, 1u);
  EXPECT_EQ(s.blocks, 25u);  // 24,576 bytes in blocks of 1,000
  EXPECT_TRUE(progress.shown);
  server->WithController([&](sim::SimController& c) {
    EXPECT_EQ(c.RunningLength(), demo.length);
    EXPECT_EQ(c.Memory()[0x5FFF], demo.bytes[0x5FFF]);
    // The boot record arrives last byte first, so in memory order it is the image's start.
    ASSERT_EQ(c.BootRecord().size(), 2560u);
    EXPECT_TRUE(std::equal(c.BootRecord().begin(), c.BootRecord().end(), demo.bytes.begin()));
  });
  // The range covers the reset, the boot record and the image: the bar ends at 100 %.
  EXPECT_EQ(progress.high, static_cast<long>(960 + 2560 + demo.length));
  // Last and highest both equal to the end of the range: the bar neither stopped short nor ran
  // past it.
  EXPECT_EQ(progress.last, progress.high);
  EXPECT_EQ(progress.highest, progress.high);
  EXPECT_EQ(progress.status,
            (std::vector<std::string>{"Checking current firmware...", "Resetting remote device...",
                                      "Initializing device (bootload)",
                                      "Initializing device (download)"}));
  EXPECT_EQ(capture.Count("Resetting, discarded byte ac"), 1);
  EXPECT_EQ(capture.Count("Downloaded 24576 bytes"), 1);
  // Now the controller holds the image: the next check is acknowledged.
  EXPECT_EQ(Run(), 0u);
  // The count is cumulative, so a value still at 1 shows that the second run did not reset.
  EXPECT_EQ(Stats().resets, 1u);
  EXPECT_EQ(capture.Count("No download required; code is consistent"), 1);
}

TEST_F(Download, ForcedDownloadAlwaysResets) {
  server->WithController([&](sim::SimController& c) { c.SetRunningImage(Bytes(demo)); });
  EXPECT_EQ(Run(true), 0u);
  EXPECT_EQ(Stats().resets, 1u);
  // Force skips the checksum question altogether, even though the controller already holds this
  // image.
  EXPECT_EQ(capture.CountPrefix("Memory checksum"), 0);
}

TEST_F(Download, ImagesGoInBlocksOfAThousand) {
  QTemporaryDir dir;
  // Images shorter than the boot record are refused; 3500 bytes go as 1000, 1000, 1000, 500.
  for (std::uint32_t size : {3500u, 4000u}) {
    const auto before = Stats().blocks;
    EXPECT_EQ(Run(true, WriteDump(dir, size)), 0u);
    EXPECT_EQ(Stats().blocks - before, 4u) << size;
    std::vector<std::uint32_t> offsets;
    server->WithController([&](sim::SimController& c) {
      EXPECT_EQ(c.RunningLength(), size);
      for (const auto& r : c.RequestLog()) {
        if (r.command == 5) offsets.push_back(r.p1);
      }
    });
    ASSERT_GE(offsets.size(), 4u);
    // The request log still holds the blocks of the previous size, so only the last four offsets
    // are compared.
    EXPECT_EQ(std::vector<std::uint32_t>(offsets.end() - 4, offsets.end()),
              (std::vector<std::uint32_t>{0, 1000, 2000, 3000}));
  }
}

TEST_F(Download, BootLoaderFailures) {
  struct Case {
    std::function<void(sim::SimFaults&)> fault;
    ErrorCode expected;
    std::string trace;
  } cases[] = {
      {[](auto& f) { f.bootNoGreeting = true; }, kErrorTimeout,
       "Reset of remote device failed (2)"},
      {[](auto& f) { f.bootWrongGreeting = true; }, kErrorBadFormat,
       "Resetting, discarded byte 55"},
      {[](auto& f) { f.bootNoRecordAnswer = true; }, kErrorTimeout,
       "Reset of remote device failed (2)"},
  };
  for (const auto& c : cases) {
    // Back to defaults first, otherwise the fault of the previous case would stay on beside the
    // new one.
    Faults([](auto& f) { f = sim::SimFaults(); });
    Faults(c.fault);
    EXPECT_EQ(Run(true), c.expected) << c.trace;
    // At least one, not exactly one: the first and third cases leave the same trace, and the
    // capture spans the whole loop.
    EXPECT_GE(capture.Count(c.trace), 1) << c.trace;
  }
}

TEST_F(Download, NackedBlockEndsTheDownload) {
  Faults([](auto& f) { f.bootNackBlock = 2; });
  const ErrorCode rc = Run(true);
  EXPECT_NE(rc, 0u);
  // The refused block is counted too; a third would mean that sending went on after the refusal.
  EXPECT_EQ(Stats().blocks, 2u);
  EXPECT_EQ(capture.CountPrefix("Downloaded"), 0);
}

TEST_F(Download, MissingExternalDumpSendsNothing) {
  EXPECT_EQ(Run(false, "/nonexistent/x.dump"), kErrorFileNotFound);
  EXPECT_EQ(Stats().requests, 0u);
  EXPECT_EQ(capture.Count("Unable to open firmware (1)"), 1);
}

// Files that are no firmware image: nothing is sent to the controller, forced or not, and the
// log says why.
TEST_F(Download, AFileThatIsNoImageIsRefusedBeforeAnythingIsSent) {
  QTemporaryDir dir;
  const auto write = [&](const char* name, const std::string& content) {
    const std::string path = dir.filePath(name).toStdString();
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  };
  std::string binary;
  // 37 is odd, so the 4096 bytes go 16 times through all 256 values, zero and line feed included.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) & 0xff);
  std::string shortDump = " 0000 01020304 05060708\n";
  // The past-limit file is the limit in newlines plus one data line of 15 characters, newline
  // included, hence the 15 added in its message.
  const struct {
    std::string path;
    std::string why;
  } cases[] = {
      {write("empty", ""),
       "Firmware image refused: the file holds no data lines of a section dump"},
      {write("passwd", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/bin/sh\n"),
       "Firmware image refused: line 1 is not part of a section dump"},
      {write("binary", binary), "Firmware image refused: line 1 is not part of a section dump"},
      {write("past-limit", std::string(kMaxDumpBytes, '\n') + " 0000 01020304\n"),
       Format("Firmware image refused: the file holds %lld bytes, more than a section dump can",
              static_cast<long long>(kMaxDumpBytes) + 15)},
      {write("short", shortDump),
       "Firmware image refused: it holds 8 bytes, less than the 2560-byte boot record"},
  };
  for (const auto& c : cases) {
    for (bool force : {false, true}) {
      SCOPED_TRACE(c.path + (force ? " forced" : ""));
      // Counted as a difference because several runs log the same text: forced and unforced, and
      // both the passwd and binary cases.
      const int before = capture.Count(c.why);
      EXPECT_EQ(Run(force, c.path), kErrorInvalidImage);
      EXPECT_EQ(capture.Count(c.why), before + 1);
      const sim::SimStats stats = Stats();
      EXPECT_EQ(stats.requests, 0u);
      EXPECT_EQ(stats.resets, 0u);
      EXPECT_EQ(stats.bytesIn, 0u);
    }
  }
  // A dump that holds the boot record and more is taken.
  EXPECT_EQ(Run(true, WriteDump(dir, kBootRecordBytes)), kErrorSuccess);
  EXPECT_EQ(Stats().bootRecords, 1u);
}
