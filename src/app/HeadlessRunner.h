#pragma once
// Runs one instrument without a display: opens the connection, exchanges requests with the
// controller and prints every trace event as its log line. Lives on the GUI (main) thread.

#include <QObject>
#include <cstdio>
#include <memory>
#include <string>

#include "device/SerialThread.h"

namespace ostrimo::app {

struct HeadlessOptions {
  std::string port;        // device to open
  int exchanges = 3;       // get_operating_status requests to exchange
  double packetTimeout = 1.0;
  std::uint32_t baud = 115200;
  std::string firmware;    // section dump to download; empty: the embedded image
  bool forceDownload = false;
};

class HeadlessRunner : public QObject {
  Q_OBJECT
 public:
  explicit HeadlessRunner(HeadlessOptions options, QObject* parent = nullptr);
  ~HeadlessRunner() override;

  void Start();
  int ExitCode() const { return exitCode_; }

 signals:
  void Finished(int exitCode);

 protected:
  bool event(QEvent* e) override;

 private:
  void SendNext();
  void Shutdown(int exitCode);

  HeadlessOptions options_;
  std::unique_ptr<device::CSerialThread> thread_;
  QObject* progress_ = nullptr;
  int sent_ = 0;
  int exitCode_ = 0;
};

}  // namespace ostrimo::app
