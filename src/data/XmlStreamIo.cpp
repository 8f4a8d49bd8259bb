// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>

#include "data/DataStrings.h"
#include "data/XmlStreamShared.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

using platform::ErrorCode;
using trace::StringId;

namespace {

constexpr long kFlushMs = 500;  // how long the end of a stream waits for the client to read

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n";

unsigned Identity(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

ErrorCode ListenError(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::AddressInUseError:
      return platform::FromErrno(EADDRINUSE);
    case QAbstractSocket::SocketAccessError:
      return platform::kErrorAccessDenied;
    case QAbstractSocket::HostNotFoundError:
      return platform::kErrorPathNotFound;
    case QAbstractSocket::SocketResourceError:
      return platform::FromErrno(EMFILE);
    default:
      return platform::kErrorGenFailure;
  }
}

ErrorCode SocketError(int error) {
  switch (error) {
    case QLocalSocket::PeerClosedError:
      return platform::kErrorBrokenPipe;
    case QLocalSocket::SocketAccessError:
      return platform::kErrorAccessDenied;
    case QLocalSocket::SocketTimeoutError:
      return platform::kErrorTimeout;
    case QLocalSocket::SocketResourceError:
      return platform::FromErrno(ENOBUFS);
    default:
      return platform::kErrorWriteFault;
  }
}

}  // namespace

QEvent::Type XmlIoWakeEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

XmlStreamIo::XmlStreamIo(std::shared_ptr<XmlStreamServer::Shared> shared)
    : shared_(std::move(shared)) {}

XmlStreamIo::~XmlStreamIo() = default;

ErrorCode XmlStreamIo::Listen(const std::string& path, const std::string& name) {
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return platform::FromErrno(ENAMETOOLONG);
  // The stream that serves a name holds its lock file for as long as it lives; a socket file
  // without a holder is left over from a program that ended, and is taken over.
  if (const ErrorCode error = TakeLock(path + ".lock"); error != platform::kErrorSuccess) {
    return error;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      DropLock();
      return platform::FromErrno(EEXIST);
    }
    ::unlink(path.c_str());
  }
  shared_->io.store(this);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(1);
  connect(server_, &QLocalServer::newConnection, this, &XmlStreamIo::OnNewConnection);
  if (!server_->listen(QString::fromStdString(path))) {
    const ErrorCode error = ListenError(server_->serverError());
    delete server_;
    server_ = nullptr;
    DropLock();
    return error;
  }
  // Traced before the loop runs again, so before any client can be reported.
  trace::Log<trace::TraceFormatComment>(shared_->log, StringId{kIdCreatePipe}, path.c_str());
  trace::Log<trace::TraceFormatComment>(shared_->log, StringId{kIdStreamCreated}, name.c_str());
  return platform::kErrorSuccess;
}

bool XmlStreamIo::event(QEvent* e) {
  if (e->type() == XmlIoWakeEvent()) {
    ReadPort();
    return true;
  }
  return QObject::event(e);
}

void XmlStreamIo::OnNewConnection() {
  bool arrived = false;
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (client_ || ended_) {  // one client at a time
      socket->abort();
      socket->deleteLater();
      continue;
    }
    client_ = socket;
    arrived = true;
  }
  if (!arrived) return;
  // The stream serves this client alone: nobody else can connect until a new stream begins.
  server_->close();
  connect(client_, &QLocalSocket::bytesWritten, this, &XmlStreamIo::OnBytesWritten);
  connect(client_, &QLocalSocket::errorOccurred, this,
          [this](QLocalSocket::LocalSocketError error) { OnSocketError(error); });
  connect(client_, &QLocalSocket::disconnected, this,
          [this] { OnSocketError(QLocalSocket::PeerClosedError); });
  // The stream is outbound only: whatever the client sends is read and dropped.
  connect(client_, &QLocalSocket::readyRead, this, [this] { client_->readAll(); });
  trace::Log<trace::TraceComment>(shared_->log, platform::StringOrEmpty(kIdListenerConnected));
  shared_->connected.store(shared_->Queue(std::string(kDeclaration)));
}

void XmlStreamIo::ReadPort() {
  shared_->wakePending.store(false);
  std::deque<PortPacket> batch;
  {
    std::lock_guard guard(shared_->lock);
    batch.swap(shared_->port);
  }
  while (!batch.empty() && !ended_) {
    const PortPacket packet = batch.front();
    batch.pop_front();
    if (packet.tag == PortTag::Shutdown) {
      trace::Log<trace::TraceComment>(shared_->log, platform::StringOrEmpty(kIdStreamShuttingDown));
      EndLoop(true);
    } else if (!Write(packet.request)) {
      EndLoop(false);
    }
  }
  if (!batch.empty()) {
    // Left for the thread end, which accounts for every packet still in the port.
    std::lock_guard guard(shared_->lock);
    shared_->port.insert(shared_->port.begin(), batch.begin(), batch.end());
  }
}

bool XmlStreamIo::Write(WriteRequest* request) {
  request->writing = true;
  if (trace::Debug().traceXml) {
    trace::Log<trace::TraceFormatData>(shared_->log, StringId{kIdTraceStreamWrite},
                                       static_cast<int>(request->serial), Identity(request),
                                       request->text.c_str());
  }
  const auto size = static_cast<qint64>(request->text.size());
  if (!client_ || client_->write(request->text.data(), size) != size) {
    trace::Log<trace::TraceError>(shared_->log, platform::StringOrEmpty(kIdStreamIoError));
    trace::Log<trace::TraceFormatMessage>(shared_->log, platform::kErrorWriteFault);
    shared_->failed.store(true);
    return false;
  }
  inFlight_.push_back({request, size});
  return true;
}

void XmlStreamIo::OnBytesWritten(qint64 bytes) {
  written_ += bytes;
  std::vector<const WriteRequest*> done;
  while (!inFlight_.empty() && inFlight_.front().size <= written_) {
    written_ -= inFlight_.front().size;
    done.push_back(inFlight_.front().request);
    inFlight_.pop_front();
  }
  if (done.empty()) return;
  std::vector<std::unique_ptr<WriteRequest>> freed;
  freed.reserve(done.size());
  {
    std::lock_guard guard(shared_->lock);
    for (const WriteRequest* r : done) {
      auto it = shared_->outstanding.find(r);
      if (it == shared_->outstanding.end()) {
        freed.emplace_back();
      } else {
        freed.push_back(std::move(it->second));
        shared_->outstanding.erase(it);
      }
    }
  }
  if (!trace::Debug().traceXml) return;
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (freed[i]) {
      trace::Log<trace::TraceFormatData>(shared_->log, StringId{kIdTraceStreamDeleted},
                                         static_cast<int>(freed[i]->serial), Identity(done[i]));
    } else {
      trace::Log<trace::TraceData>(shared_->log, platform::StringOrEmpty(kIdTraceNotListed));
    }
  }
}

void XmlStreamIo::OnSocketError(int error) {
  if (ended_) return;
  if (error == QLocalSocket::PeerClosedError) {
    shared_->failed.store(true);
    trace::Log<trace::TraceError>(shared_->log, platform::StringOrEmpty(kIdClientDisconnected));
  } else {
    trace::Log<trace::TraceError>(shared_->log, platform::StringOrEmpty(kIdClientWriteError));
  }
  trace::Log<trace::TraceFormatMessage>(shared_->log, SocketError(error));
  EndLoop(true);
}

void XmlStreamIo::EndLoop(bool final) {
  ended_ = true;
  if (final) {
    shared_->connected.store(false);
    shared_->stopped.store(true);
    trace::Log<trace::TraceComment>(shared_->log, platform::StringOrEmpty(kIdCommunicationKilled));
  }
  shared_->stopped.store(true);
  platform::PostMessage(shared_->stream, platform::UWM_XML_KILL);
}

// A stream that ends removes its lock file while it still holds it. Another stream may have
// opened the file just before and lock it just after: it then holds a file that has no name any
// more, sees so and opens the path afresh.
ErrorCode XmlStreamIo::TakeLock(const std::string& lockPath) {
  constexpr int kAttempts = 5;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0) return platform::FromErrno(errno);
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
      ReleaseLock();
      return platform::FromErrno(EADDRINUSE);
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(lock_, &held) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      lockPath_ = lockPath;
      return platform::kErrorSuccess;
    }
    ReleaseLock();
  }
  return platform::FromErrno(EADDRINUSE);
}

void XmlStreamIo::ReleaseLock() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  lockPath_.clear();
}

// While the lock is held no other stream can own the name, so its file can go.
void XmlStreamIo::DropLock() {
  if (lock_ >= 0 && !lockPath_.empty()) ::unlink(lockPath_.c_str());
  ReleaseLock();
}

void XmlStreamIo::Teardown() {
  shared_->io.store(nullptr);
  if (client_) {
    client_->disconnect(this);
    if (client_->state() == QLocalSocket::ConnectedState) {
      // What is already on its way (the closing tag of a sweep among it) gets a short time to
      // reach the client; a client that does not read is not waited for.
      QElapsedTimer elapsed;
      elapsed.start();
      client_->flush();
      while (client_->bytesToWrite() > 0 && elapsed.elapsed() < kFlushMs) {
        if (!client_->waitForBytesWritten(static_cast<int>(kFlushMs - elapsed.elapsed()))) break;
      }
    }
    client_->abort();
    delete client_;
    client_ = nullptr;
  }
  if (server_) {
    server_->close();  // removes the socket file
    delete server_;
    server_ = nullptr;
  }
  DropLock();
  std::lock_guard guard(shared_->lock);
  for (const InFlight& f : inFlight_) shared_->writing.push_back(f.request);
  inFlight_.clear();
}

}  // namespace ostrimo::data
