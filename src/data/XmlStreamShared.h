// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The inside of the XML stream: the flags and counters the document's side reads, and the stream
// thread's object, which owns the listening socket and the client's connection and writes each
// chunk with one call. Internal to the stream; see XmlStreamServer.h for the thread contract.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/XmlStreamServer.h"

class QSocketNotifier;
class QTimer;

namespace ostrimo::data {

struct XmlStreamServer::Shared {
  QObject* log = nullptr;

  std::atomic<bool> connected{false};
  std::atomic<bool> stopped{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> listening{false};     // the socket was made and waits for clients
  std::atomic<bool> quietRefusal{false};  // a socket that cannot be made is not traced again
  std::atomic<long> discarded{0};
  std::atomic<std::uint64_t> handled{0};
  // Texts queued and not yet taken whole by the socket.
  std::atomic<std::size_t> outstanding{0};
};

// Texts written with one call: the pieces of one chunk (its start tag, its samples) or a single
// text (the declaration, an end tag). Each text keeps its own request serial.
struct WriteBatch {
  std::string bytes;
  std::vector<std::uint32_t> ends;  // where each text ends in bytes
  std::uint64_t firstSerial = 0;    // the serial of the first text
  std::uint64_t position = 0;       // where bytes begin in the stream: identifies the texts
  std::size_t offset = 0;           // bytes the socket has taken
  std::size_t done = 0;             // texts the socket has taken whole
};

class XmlStreamServer::Stream : public QObject {
 public:
  Stream(XmlStreamServer* owner, std::shared_ptr<Shared> shared);
  ~Stream() override;

  // Thread end: closes the socket, accounts for every text left and reports.
  void Finish();

 protected:
  bool event(QEvent* e) override;

 private:
  class Listener;

  // ---- messages (XmlStreamServer.cpp) ----
  void Open(std::unique_ptr<std::string> name, QObject* report);
  // The folder for the sockets, made if need be; false (refused and traced) when there is none.
  bool ChooseFolder(const std::string& given, std::string* directory);
  void Refuse(const std::string& path, platform::ErrorCode error);
  void Data(std::unique_ptr<XmlDataItem> item);
  // The running count of dropped chunks when it grew since the last report: at most once a
  // second, and a final time when the stream ends.
  void ReportDrops(bool final);
  // Appends the end tag of the open element to batch; false when no client is connected.
  bool CloseElement(WriteBatch& batch);
  void EndOfSweep();
  void Close();
  static void Quit();

  // ---- the socket (XmlStreamIo.cpp) ----
  // Listens on path for the stream of that name, holding path + ".lock" while it serves (a
  // socket file nobody holds is removed first); 0 or the error.
  platform::ErrorCode Listen(const std::string& path, const std::string& name);
  void OnClient(int descriptor);
  // Numbers text and adds it to batch.
  void Add(WriteBatch& batch, const std::string& text);
  void AddSamples(WriteBatch& batch, const XmlDataItem& item);
  // Hands the batch to the socket behind what is still waiting: one write when nothing waits.
  void Send(WriteBatch batch);
  // Writes what waits, as far as the socket takes it without waiting; false when the stream
  // failed.
  bool Flush();
  // Completes the texts the socket has taken whole.
  void Complete(WriteBatch& batch);
  void OnReadable();
  void OnWritable();
  // The client went away (peer set) or the socket failed: traced, and the stream ends.
  void SocketFailed(bool peer, platform::ErrorCode error);
  // Ends the I/O: with final set, clears the connected flag and traces 301; always sets the
  // stopped flag and asks the thread to quit, once what waits has gone out or a short time has
  // passed.
  void EndLoop(bool final);
  void QuitWhenFlushed();
  // Closes the client and the listening socket and releases the lock file.
  void CloseSocket();
  platform::ErrorCode TakeLock(const std::string& lockPath);
  void ReleaseLock();
  void DropLock();

  XmlStreamServer* owner_;
  std::shared_ptr<Shared> shared_;
  QObject* report_ = nullptr;
  std::string openElement_;  // empty while no element is open
  long reportedDrops_ = 0;
  std::chrono::steady_clock::time_point lastDropReport_;
  std::string directory_;  // where the socket is

  Listener* server_ = nullptr;
  int client_ = -1;
  QSocketNotifier* readable_ = nullptr;
  QSocketNotifier* writable_ = nullptr;
  QTimer* flushLimit_ = nullptr;
  std::deque<WriteBatch> waiting_;  // taken by the socket in part or not at all
  std::uint64_t serial_ = 0;
  std::uint64_t position_ = 0;   // bytes queued since the stream began
  std::size_t outstanding_ = 0;  // texts queued and not taken whole; published in Shared
  bool ended_ = false;
  int lock_ = -1;
  std::string lockPath_;
};

}  // namespace ostrimo::data
