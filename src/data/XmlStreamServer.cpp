// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/XmlStreamServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "data/DataStrings.h"
#include "data/XmlDataItem.h"
#include "data/XmlStreamShared.h"
#include "platform/Format.h"
#include "platform/MessageCatalogue.h"
#include "platform/StringTable.h"
#include "platform/WorkerThread.h"
#include "trace/DebugSwitches.h"
#include "trace/TraceLog.h"

namespace ostrimo::data {

using namespace platform;
using trace::StringId;

namespace {

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool IsDirectory(const char* path) {
  struct stat st {};
  return path && *path == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// ---- names and places ----

bool ValidServicePortName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

namespace {

std::string PreferredSocketDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsDirectory(runtime)) return std::string(runtime) + "/ostrimo";
  return "/tmp/ostrimo-" + std::to_string(::getuid());
}

// A private folder made in place of a preferred one that could not be used, for this process.
struct SocketFallback {
  std::mutex lock;
  std::string preferred;
  std::string replacement;
};

SocketFallback& Fallback() {
  static SocketFallback fallback;
  return fallback;
}

// The socket folders this process made. The last stream of the process to leave one removes it
// when nothing else is in it; a folder that holds other programs' sockets stays.
struct MadeFolders {
  std::mutex lock;
  std::set<std::string> paths;
};

MadeFolders& Made() {
  static MadeFolders made;
  return made;
}

void RememberMade(const std::string& directory) {
  MadeFolders& made = Made();
  std::lock_guard guard(made.lock);
  made.paths.insert(directory);
}

// rmdir removes an empty folder only, so another program's socket or lock keeps it.
void RemoveIfMade(const std::string& directory) {
  MadeFolders& made = Made();
  std::lock_guard guard(made.lock);
  if (made.paths.count(directory) == 0) return;
  if (::rmdir(directory.c_str()) == 0 || errno == ENOENT) made.paths.erase(directory);
}

// Why an existing directory cannot hold the sockets, for the log.
std::string DirectoryProblem(const std::string& directory) {
  struct stat st {};
  if (::lstat(directory.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return "it is not a folder";
  if (st.st_uid != ::geteuid()) {
    return Format("it is owned by another user (user id %u)", static_cast<unsigned>(st.st_uid));
  }
  return "it cannot be made private";
}

// Makes a new private folder in the temporary directory; empty when that fails.
std::string MakePrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (IsDirectory(tmp) ? std::string(tmp) : std::string("/tmp")) + "/ostrimo-" +
                        std::to_string(::getuid()) + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) return {};
  RememberMade(pattern);
  return pattern;
}

}  // namespace

std::string StreamSocketDirectory() {
  const std::string preferred = PreferredSocketDirectory();
  SocketFallback& fallback = Fallback();
  std::lock_guard guard(fallback.lock);
  return fallback.preferred == preferred ? fallback.replacement : preferred;
}

std::string StreamSocketPath(const std::string& name) {
  return StreamSocketDirectory() + "/" + name;
}

ErrorCode EnsurePrivateDirectory(const std::string& directory) {
  if (::mkdir(directory.c_str(), 0700) == 0) {
    RememberMade(directory);
  } else if (errno != EEXIST) {
    return FromErrno(errno);
  }
  struct stat st {};
  if (::lstat(directory.c_str(), &st) != 0) return FromErrno(errno);
  // A directory someone else made (in /tmp, say) is never used: it is not private.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return kErrorAccessDenied;
  if ((st.st_mode & 07777) != 0700 && ::chmod(directory.c_str(), 0700) != 0) {
    return FromErrno(errno);
  }
  return kErrorSuccess;
}

// ---- the stream thread ----

XmlStreamServer::Stream::Stream(XmlStreamServer* owner, std::shared_ptr<Shared> shared)
    : owner_(owner), shared_(std::move(shared)) {}

XmlStreamServer::Stream::~Stream() {
  if (client_ >= 0) ::close(client_);
  ReleaseLock();
}

bool XmlStreamServer::Stream::event(QEvent* e) {
  if (auto* m = AsMessage(e, UWM_XML_DATA)) {
    auto item = m->Take<XmlDataItem>();
    if (item) {
      Data(std::move(item));
      shared_->handled.fetch_add(1);
    } else if (m->wParam == kEndOfSweep) {
      EndOfSweep();
    }
    return true;
  }
  if (auto* m = AsMessage(e, UWM_XML_OPEN)) {
    Open(m->Take<std::string>(), reinterpret_cast<QObject*>(m->lParam));
    return true;
  }
  if (AsMessage(e, UWM_XML_CLOSE)) return Close(), true;
  if (AsMessage(e, UWM_XML_KILL)) return Quit(), true;
  return QObject::event(e);
}

void XmlStreamServer::Stream::Quit() {
  QThread::currentThread()->quit();
}

void XmlStreamServer::Stream::Refuse(const std::string& path, ErrorCode error) {
  if (shared_->quietRefusal.load()) {
    Quit();
    return;
  }
  trace::Log<trace::TraceFormatError>(shared_->log, StringId{kIdUnableToCreatePipe}, path.c_str());
  trace::Log<trace::TraceFormatMessage>(shared_->log, error);
  Quit();
}

void XmlStreamServer::Stream::Open(std::unique_ptr<std::string> name, QObject* report) {
  report_ = report;
  const std::string given = name ? *name : std::string();
  // The name becomes a file name: it must not lead anywhere else.
  if (!ValidServicePortName(given)) {
    trace::Log<trace::TraceFormatError>(shared_->log, StringId{kIdStreamNameRefused},
                                        given.c_str());
    Quit();
    return;
  }
  std::string directory;
  if (!ChooseFolder(given, &directory)) return;
  directory_ = directory;
  ErrorCode error = Listen(directory + "/" + given, given);
  // Another program's last stream may remove the folder between making sure of it and listening
  // in it: it is made again.
  for (int attempt = 0; error == FromErrno(ENOENT) && attempt < 3; ++attempt) {
    if (EnsurePrivateDirectory(directory) != kErrorSuccess) break;
    error = Listen(directory + "/" + given, given);
  }
  if (error != kErrorSuccess) {
    Refuse(directory + "/" + given, error);
    return;
  }
  shared_->listening.store(true);
}

bool XmlStreamServer::Stream::ChooseFolder(const std::string& given, std::string* directory) {
  *directory = StreamSocketDirectory();
  const ErrorCode error = EnsurePrivateDirectory(*directory);
  if (error == kErrorSuccess) return true;
  // A folder someone else made under our name (in /tmp, say) is never used; a new private
  // one takes its place, and the log names it for the clients.
  const std::string replacement = MakePrivateFolder();
  if (replacement.empty()) {
    Refuse(*directory + "/" + given, error);
    return false;
  }
  trace::Log<trace::TraceFormatError>(
      shared_->log, "XML stream folder \"%s\" not used: %s; the streams are in \"%s\"",
      directory->c_str(), DirectoryProblem(*directory).c_str(), replacement.c_str());
  {
    SocketFallback& fallback = Fallback();
    std::lock_guard guard(fallback.lock);
    fallback.preferred = PreferredSocketDirectory();
    fallback.replacement = replacement;
  }
  *directory = replacement;
  return true;
}

void XmlStreamServer::Stream::Data(std::unique_ptr<XmlDataItem> item) {
  if (!shared_->connected.load() || shared_->stopped.load()) return;
  if (outstanding_ > kOutstandingLimit) {
    // The client does not keep up: the whole chunk is dropped, never a part of it.
    if (shared_->discarded.load() == 0) {
      trace::Log<trace::TraceError>(shared_->log, StringOrEmpty(kIdStartedDiscarding));
    }
    shared_->discarded.fetch_add(1);
    // A client that never reads would otherwise make one line per chunk: the running count is
    // reported at most once a second, and once more when the dropping ends.
    ReportDrops(false);
    return;
  }
  // The chunk goes out with one write: the end of an element still open, the start tag of its
  // own and its samples.
  WriteBatch batch;
  if (openElement_ != XmlDataItem::ElementName()) {
    if (!CloseElement(batch)) return;
    Add(batch, item->StartTag());
    openElement_ = XmlDataItem::ElementName();
  }
  AddSamples(batch, *item);
  Send(std::move(batch));
}

void XmlStreamServer::Stream::ReportDrops(bool final) {
  const long count = shared_->discarded.load();
  if (count == reportedDrops_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!final && reportedDrops_ != 0 && now - lastDropReport_ < std::chrono::seconds(1)) return;
  lastDropReport_ = now;
  reportedDrops_ = count;
  trace::Log<trace::TraceFormatError>(shared_->log, StringId{kIdDiscarded},
                                      static_cast<int>(count));
}

bool XmlStreamServer::Stream::CloseElement(WriteBatch& batch) {
  ReportDrops(false);
  if (openElement_.empty()) return true;
  if (!shared_->connected.load()) return false;
  Add(batch, "</" + openElement_ + ">\n");
  openElement_.clear();
  return true;
}

void XmlStreamServer::Stream::EndOfSweep() {
  WriteBatch batch;
  CloseElement(batch);
  Send(std::move(batch));
}

void XmlStreamServer::Stream::Close() {
  if (shared_->connected.load()) EndOfSweep();
  if (ended_) return;
  trace::Log<trace::TraceComment>(shared_->log, StringOrEmpty(kIdStreamShuttingDown));
  EndLoop(true);
}

void XmlStreamServer::Stream::Finish() {
  ReportDrops(true);
  CloseSocket();
  delete flushLimit_;
  flushLimit_ = nullptr;
  // A folder made for the socket goes with it.
  if (!directory_.empty()) RemoveIfMade(directory_);
  // Texts the socket had not taken whole when the stream ended.
  if (trace::Debug().traceXml) {
    for (const WriteBatch& batch : waiting_) {
      for (std::size_t i = batch.done; i < batch.ends.size(); ++i) {
        const std::uint64_t at = batch.position + (i == 0 ? 0 : batch.ends[i - 1]);
        trace::Log<trace::TraceFormatData>(shared_->log, StringId{kIdFlushedWriting},
                                           static_cast<int>(batch.firstSerial + i),
                                           static_cast<unsigned>(at));
      }
    }
  }
  waiting_.clear();
  outstanding_ = 0;
  shared_->outstanding.store(0);
  shared_->connected.store(false);
  shared_->stopped.store(true);
  PostMessage(report_, UWM_XML_CLOSED, reinterpret_cast<WParam>(owner_),
              shared_->failed.load() ? 1 : 0);
}

// ---- the document's side ----

XmlStreamServer::XmlStreamServer(QObject* log) : shared_(std::make_shared<Shared>()) {
  shared_->log = log;
  auto stream = std::make_unique<Stream>(this, shared_);
  stream_ = stream.get();
  thread_ = std::make_unique<WorkerThread>(std::move(stream), [s = stream_] { s->Finish(); });
}

XmlStreamServer::~XmlStreamServer() {
  thread_.reset();
}

void XmlStreamServer::Start() {
  thread_->Start();
}

void XmlStreamServer::PostOpen(const std::string& name, QObject* reportWindow) {
  name_ = name;
  PostMessage(stream_, UWM_XML_OPEN, 0, reinterpret_cast<LParam>(reportWindow),
              Hand(std::make_unique<std::string>(name)));
}

void XmlStreamServer::PostData(std::unique_ptr<XmlDataItem> item) {
  PostMessage(stream_, UWM_XML_DATA, 0, 0, Hand(std::move(item)));
}

void XmlStreamServer::PostEndOfSweep() {
  PostMessage(stream_, UWM_XML_DATA, kEndOfSweep);
}

void XmlStreamServer::PostClose() {
  PostMessage(stream_, UWM_XML_CLOSE);
}

bool XmlStreamServer::Wait(unsigned long ms) {
  return thread_->Wait(ms);
}

bool XmlStreamServer::IsRunning() const {
  return thread_->IsRunning();
}

bool XmlStreamServer::Connected() const {
  return shared_->connected.load();
}

std::size_t XmlStreamServer::Outstanding() const {
  return shared_->outstanding.load();
}

long XmlStreamServer::Discarded() const {
  return shared_->discarded.load();
}

std::uint64_t XmlStreamServer::ItemsHandled() const {
  return shared_->handled.load();
}

bool XmlStreamServer::Listened() const {
  return shared_->listening.load();
}

void XmlStreamServer::SetQuietRefusal(bool quiet) {
  shared_->quietRefusal.store(quiet);
}

}  // namespace ostrimo::data
