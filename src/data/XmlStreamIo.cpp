// SPDX-License-Identifier: GPL-3.0-or-later
// The socket side of the stream thread: listening, the one client, and the writes. Every write is
// non-blocking: what the socket does not take at once waits, in order, until it becomes writable,
// so a client that stops reading never holds the thread up.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalServer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/DataStrings.h"
#include "data/NumberText.h"
#include "data/XmlDataItem.h"
#include "data/XmlStreamShared.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

using platform::ErrorCode;
using trace::StringId;

namespace {

constexpr int kFlushMs = 500;    // how long the end of a stream lets a client read what waits
constexpr int kMostPieces = 64;  // batches handed to the socket in one call
constexpr int kSocketBuffer = 4096;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n";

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

unsigned Identity(const WriteBatch& batch, std::size_t text) {
  const std::uint64_t at = batch.position + (text == 0 ? 0 : batch.ends[text - 1]);
  return static_cast<unsigned>(at);
}

}  // namespace

// Hands each accepted connection over as its bare descriptor: the stream writes to it itself.
class XmlStreamServer::Stream::Listener : public QLocalServer {
 public:
  Listener(Stream* stream) : QLocalServer(stream), stream_(stream) {}

 protected:
  void incomingConnection(quintptr descriptor) override {
    stream_->OnClient(static_cast<int>(descriptor));
  }

 private:
  Stream* stream_;
};

ErrorCode XmlStreamServer::Stream::Listen(const std::string& path, const std::string& name) {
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
  server_ = new Listener(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  server_->setMaxPendingConnections(1);
  if (!server_->listen(QString::fromStdString(path))) {
    const ErrorCode error = ListenError(server_->serverError());
    delete server_;
    server_ = nullptr;
    DropLock();
    return error;
  }
  trace::Log<trace::TraceFormatComment>(shared_->log, StringId{kIdCreatePipe}, path.c_str());
  trace::Log<trace::TraceFormatComment>(shared_->log, StringId{kIdStreamCreated}, name.c_str());
  return platform::kErrorSuccess;
}

void XmlStreamServer::Stream::OnClient(int descriptor) {
  if (client_ >= 0 || ended_) {  // one client at a time
    ::close(descriptor);
    return;
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
    ::close(descriptor);
    return;
  }
  // A small socket buffer, as a pipe without buffers: what the client has not read waits here,
  // counted, so that the limit of outstanding texts holds for a client that stops reading.
  const int buffer = kSocketBuffer;
  ::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  client_ = descriptor;
  // The stream serves this client alone: nobody else can connect until a new stream begins.
  server_->close();
  // The stream is outbound only: whatever the client sends is read and dropped; reading also
  // tells when it has gone.
  readable_ = new QSocketNotifier(client_, QSocketNotifier::Read, this);
  connect(readable_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
  writable_ = new QSocketNotifier(client_, QSocketNotifier::Write, this);
  writable_->setEnabled(false);
  connect(writable_, &QSocketNotifier::activated, this, [this] { OnWritable(); });
  trace::Log<trace::TraceComment>(shared_->log, platform::StringOrEmpty(kIdListenerConnected));
  WriteBatch batch;
  Add(batch, kDeclaration);
  Send(std::move(batch));
  shared_->connected.store(!ended_);
}

void XmlStreamServer::Stream::Add(WriteBatch& batch, const std::string& text) {
  if (batch.ends.empty()) batch.firstSerial = serial_ + 1;
  ++serial_;
  batch.bytes += text;
  batch.ends.push_back(static_cast<std::uint32_t>(batch.bytes.size()));
}

void XmlStreamServer::Stream::AddSamples(WriteBatch& batch, const XmlDataItem& item) {
  if (batch.ends.empty()) batch.firstSerial = serial_ + 1;
  const auto& values = item.Values();
  batch.bytes.reserve(batch.bytes.size() + values.size() * 32);
  batch.ends.reserve(batch.ends.size() + values.size());
  for (float v : values) {
    ++serial_;
    batch.bytes += "<Sample Value=\"";
    AppendGeneral(batch.bytes, static_cast<double>(v));
    batch.bytes += "\"/>\n";
    batch.ends.push_back(static_cast<std::uint32_t>(batch.bytes.size()));
  }
}

void XmlStreamServer::Stream::Send(WriteBatch batch) {
  if (batch.ends.empty()) return;
  batch.position = position_;
  position_ += batch.bytes.size();
  if (trace::Debug().traceXml) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < batch.ends.size(); ++i) {
      const std::string text = batch.bytes.substr(from, batch.ends[i] - from);
      trace::Log<trace::TraceFormatData>(shared_->log, StringId{kIdTraceStreamWrite},
                                         static_cast<int>(batch.firstSerial + i),
                                         Identity(batch, i), text.c_str());
      from = batch.ends[i];
    }
  }
  outstanding_ += batch.ends.size();
  const bool idle = waiting_.empty();
  waiting_.push_back(std::move(batch));
  // Behind earlier texts the socket has not taken yet, the batch waits its turn.
  if (!idle) {
    shared_->outstanding.store(outstanding_);
  } else if (!Flush()) {
    EndLoop(false);
  }
}

bool XmlStreamServer::Stream::Flush() {
  while (!waiting_.empty() && client_ >= 0) {
    iovec pieces[kMostPieces];
    int n = 0;
    for (auto it = waiting_.begin(); it != waiting_.end() && n < kMostPieces; ++it, ++n) {
      pieces[n].iov_base = it->bytes.data() + it->offset;
      pieces[n].iov_len = it->bytes.size() - it->offset;
    }
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<std::size_t>(n);
    const ssize_t sent = ::sendmsg(client_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      // A client that went away is reported as such; any other refusal fails the stream.
      if (errno != EPIPE && errno != ECONNRESET) return false;
      SocketFailed(true, platform::kErrorBrokenPipe);
      return true;
    }
    auto left = static_cast<std::size_t>(sent);
    while (left > 0 && !waiting_.empty()) {
      WriteBatch& front = waiting_.front();
      const std::size_t take = std::min(left, front.bytes.size() - front.offset);
      front.offset += take;
      left -= take;
      Complete(front);
      if (front.offset < front.bytes.size()) break;
      waiting_.pop_front();
    }
  }
  // Published once the socket has had its chance: texts it takes at once never count.
  shared_->outstanding.store(outstanding_);
  if (writable_) writable_->setEnabled(!waiting_.empty());
  return true;
}

void XmlStreamServer::Stream::Complete(WriteBatch& batch) {
  const std::size_t from = batch.done;
  while (batch.done < batch.ends.size() && batch.ends[batch.done] <= batch.offset) ++batch.done;
  if (batch.done == from) return;
  outstanding_ -= batch.done - from;
  if (!trace::Debug().traceXml) return;
  for (std::size_t i = from; i < batch.done; ++i) {
    trace::Log<trace::TraceFormatData>(shared_->log, StringId{kIdTraceStreamDeleted},
                                       static_cast<int>(batch.firstSerial + i), Identity(batch, i));
  }
}

void XmlStreamServer::Stream::OnReadable() {
  char scratch[512];
  for (;;) {
    const ssize_t got = ::recv(client_, scratch, sizeof scratch, MSG_DONTWAIT);
    if (got > 0) continue;
    if (got == 0) {
      SocketFailed(true, platform::kErrorBrokenPipe);
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      const bool peer = errno == ECONNRESET;
      SocketFailed(peer, peer ? platform::kErrorBrokenPipe : platform::FromErrno(errno));
    }
    return;
  }
}

void XmlStreamServer::Stream::OnWritable() {
  const bool written = Flush();
  if (!ended_) {
    if (!written) EndLoop(false);
    return;
  }
  // Ending: the thread quits once everything went out or the socket gave up.
  if (!written) CloseSocket();
  if (client_ < 0 || waiting_.empty()) Quit();
}

void XmlStreamServer::Stream::SocketFailed(bool peer, ErrorCode error) {
  if (ended_) {
    // Ending already: what waits cannot reach the client any more.
    CloseSocket();
    Quit();
    return;
  }
  if (peer) {
    shared_->failed.store(true);
    trace::Log<trace::TraceError>(shared_->log, platform::StringOrEmpty(kIdClientDisconnected));
  } else {
    trace::Log<trace::TraceError>(shared_->log, platform::StringOrEmpty(kIdClientWriteError));
  }
  trace::Log<trace::TraceFormatMessage>(shared_->log, error);
  CloseSocket();
  EndLoop(true);
}

void XmlStreamServer::Stream::EndLoop(bool final) {
  if (!final && !ended_) {
    // A write the socket refused for a reason of its own.
    trace::Log<trace::TraceError>(shared_->log, platform::StringOrEmpty(kIdStreamIoError));
    trace::Log<trace::TraceFormatMessage>(shared_->log, platform::kErrorWriteFault);
    shared_->failed.store(true);
    CloseSocket();
  }
  if (ended_) return;
  ended_ = true;
  shared_->connected.store(false);
  if (final) {
    trace::Log<trace::TraceComment>(shared_->log, platform::StringOrEmpty(kIdCommunicationKilled));
  }
  shared_->stopped.store(true);
  QuitWhenFlushed();
}

void XmlStreamServer::Stream::QuitWhenFlushed() {
  if (server_) server_->close();  // nobody else connects to a stream that ends
  if (client_ < 0 || waiting_.empty()) {
    Quit();
    return;
  }
  // What is on its way (the closing tag of a sweep among it) gets a short time to reach the
  // client; a client that does not read is not waited for.
  flushLimit_ = new QTimer(this);
  flushLimit_->setSingleShot(true);
  connect(flushLimit_, &QTimer::timeout, this, [] { Quit(); });
  flushLimit_->start(kFlushMs);
}

void XmlStreamServer::Stream::CloseSocket() {
  delete readable_;
  readable_ = nullptr;
  delete writable_;
  writable_ = nullptr;
  if (client_ >= 0) ::close(client_);
  client_ = -1;
  if (server_) {
    server_->close();  // removes the socket file
    delete server_;
    server_ = nullptr;
  }
  DropLock();
}

// A stream that ends removes its lock file while it still holds it. Another stream may have
// opened the file just before and lock it just after: it then holds a file that has no name any
// more, sees so and opens the path afresh.
ErrorCode XmlStreamServer::Stream::TakeLock(const std::string& lockPath) {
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

void XmlStreamServer::Stream::ReleaseLock() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
  lockPath_.clear();
}

// While the lock is held no other stream can own the name, so its file can go.
void XmlStreamServer::Stream::DropLock() {
  if (lock_ >= 0 && !lockPath_.empty()) ::unlink(lockPath_.c_str());
  ReleaseLock();
}

}  // namespace ostrimo::data
