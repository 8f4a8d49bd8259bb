// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of the XML stream that its two threads share: the outstanding write requests under
// one lock, the queue of packets for the I/O worker (its completion port), and the flags.
// Internal to the stream; see XmlStreamServer.h for the thread contract.

#include <QEvent>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/XmlStreamServer.h"

class QLocalServer;
class QLocalSocket;

namespace ostrimo::data {

// One piece of text on its way to the client.
struct WriteRequest {
  std::uint64_t serial = 0;
  bool writing = false;  // retagged from write-request to write-done once handed to the socket
  std::string text;
};

enum class PortTag {
  WriteRequest,  // a queued text to write
  Shutdown,      // end the I/O loop
};

struct PortPacket {
  PortTag tag;
  WriteRequest* request = nullptr;
};

struct XmlStreamServer::Shared {
  QObject* log = nullptr;

  // The critical section: the outstanding requests, keyed by request, and the port queue.
  mutable std::mutex lock;
  std::unordered_map<const WriteRequest*, std::unique_ptr<WriteRequest>> outstanding;
  std::deque<PortPacket> port;
  // Requests the socket still held when the I/O thread ended (write-done, not completed).
  std::vector<WriteRequest*> writing;

  std::atomic<std::uint64_t> serial{0};
  std::atomic<bool> connected{false};
  std::atomic<bool> stopped{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> listening{false};     // the socket was made and waits for clients
  std::atomic<bool> quietRefusal{false};  // a socket that cannot be made is not traced again
  std::atomic<long> discarded{0};
  std::atomic<std::uint64_t> handled{0};

  std::atomic<QObject*> io{nullptr};  // the I/O worker, woken when the port gets packets
  std::atomic<bool> wakePending{false};
  QObject* stream = nullptr;  // receives UWM_XML_KILL

  // Queues texts in order as write requests: numbered, entered in the outstanding map and posted
  // to the port. False when they could not be allocated.
  bool Queue(std::vector<std::string> texts);
  bool Queue(std::string text);
  void Post(PortPacket packet);
  std::size_t Outstanding() const;
  // Takes a request out of the map; null when it was not there.
  std::unique_ptr<WriteRequest> Take(const WriteRequest* request);
  void Wake();
};

// The event that wakes the I/O worker to read its port.
QEvent::Type XmlIoWakeEvent();

// The I/O worker: owns the listening socket and the client's connection on the I/O thread,
// writes the queued texts and completes them as the socket reports them written.
class XmlStreamIo : public QObject {
 public:
  explicit XmlStreamIo(std::shared_ptr<XmlStreamServer::Shared> shared);
  ~XmlStreamIo() override;

  // Listens on path for the stream of that name, holding path + ".lock" while it serves (a
  // socket file nobody holds is removed first); 0 or the error.
  platform::ErrorCode Listen(const std::string& path, const std::string& name);
  // After the I/O thread's loop: writes what the client will still take within a short time,
  // disconnects, closes the socket, removes it and its lock file and hands the incomplete
  // writes to the thread end.
  void Teardown();

 protected:
  bool event(QEvent* e) override;

 private:
  void OnNewConnection();
  void OnBytesWritten(qint64 bytes);
  void OnSocketError(int error);
  void ReadPort();
  bool Write(WriteRequest* request);
  // Ends the loop: with final set, clears the connected flag and traces 301; always sets the
  // stopped flag and asks the stream thread to quit.
  void EndLoop(bool final);
  // Takes path + ".lock" for this stream alone; 0 or the error (in use: EADDRINUSE).
  platform::ErrorCode TakeLock(const std::string& lockPath);
  void ReleaseLock();
  // Removes the lock file, then releases it.
  void DropLock();

  struct InFlight {
    WriteRequest* request;
    qint64 size;
  };

  std::shared_ptr<XmlStreamServer::Shared> shared_;
  QLocalServer* server_ = nullptr;
  QLocalSocket* client_ = nullptr;
  std::deque<InFlight> inFlight_;
  qint64 written_ = 0;  // bytes reported written beyond the completed requests
  bool ended_ = false;
  int lock_ = -1;
  std::string lockPath_;
};

}  // namespace ostrimo::data
