// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// XmlStreamServer: offers one sensor window's sweep data, as it arrives, as XML text
// on a local socket named after the window's service port, to one client at a time. Each chunk
// is written with one non-blocking call; a client that reads too slowly makes whole chunks be
// dropped and counted, so neither the instrument window nor the stream thread waits for it.
// Thread contract: the document creates, starts, posts to and destroys it on the GUI thread; its
// messages and its socket are handled on the one stream thread it owns, which never blocks, so
// destroying it returns at once. Connected() and the counters may be read from any thread.

#include <QObject>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "platform/SystemError.h"

namespace ostrimo::platform {
class WorkerThread;
}

namespace ostrimo::data {

class XmlDataItem;

// A service port name becomes a file name: letters, digits, ".", "_" and "-" only, never "."
// or anything with "..".
bool ValidServicePortName(std::string_view name);
// $XDG_RUNTIME_DIR/ostrimo when that directory exists, else /tmp/ostrimo-<uid>; when a stream
// found that folder unusable (another user's, say), the private folder made in its place.
std::string StreamSocketDirectory();
// The socket of a service port: the directory above and the name.
std::string StreamSocketPath(const std::string& name);
// Creates the directory for the user alone (0700), or checks that an existing one is the user's
// own and closes it to others.
platform::ErrorCode EnsurePrivateDirectory(const std::string& directory);

class XmlStreamServer {
 public:
  static constexpr std::size_t kOutstandingLimit = 1000;
  // wParam of a UWM_XML_DATA without item: the sweep ended, close the open element.
  static constexpr platform::WParam kEndOfSweep = 1;

  // Traces go to log.
  explicit XmlStreamServer(QObject* log);
  // Ends the stream threads if they still run and waits for them.
  ~XmlStreamServer();
  XmlStreamServer(const XmlStreamServer&) = delete;
  XmlStreamServer& operator=(const XmlStreamServer&) = delete;

  void Start();
  // UWM_XML_OPEN: creates the socket of that name and waits for a client; UWM_XML_CLOSED goes to
  // reportWindow when the thread ends.
  void PostOpen(const std::string& name, QObject* reportWindow);
  // UWM_XML_DATA with one item.
  void PostData(std::unique_ptr<XmlDataItem> item);
  // The sweep ended: handled after the items posted before.
  void PostEndOfSweep();
  // UWM_XML_CLOSE: closes the open element and ends the stream.
  void PostClose();
  bool Wait(unsigned long ms = ULONG_MAX);
  bool IsRunning() const;

  // The name given to PostOpen.
  const std::string& Name() const { return name_; }
  // A client is connected and has been sent the declaration.
  bool Connected() const;
  // Texts queued and not yet taken whole by the socket.
  std::size_t Outstanding() const;
  // Items dropped for a slow client since the thread began.
  long Discarded() const;
  // Data messages the stream thread has handled (written, dropped or refused).
  std::uint64_t ItemsHandled() const;
  // The socket was made (it may have ended since); false when the name could not be served.
  bool Listened() const;
  // Set before PostOpen: a name that cannot be served is not traced again (a retry of a name
  // that was refused and traced before).
  void SetQuietRefusal(bool quiet);

  struct Shared;

 private:
  class Stream;
  std::string name_;
  std::shared_ptr<Shared> shared_;
  Stream* stream_ = nullptr;
  std::unique_ptr<platform::WorkerThread> thread_;
};

}  // namespace ostrimo::data
