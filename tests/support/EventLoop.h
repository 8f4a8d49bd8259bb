// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for tests that wait on the Qt event loop.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace ostrimo::test {

// Runs a real event loop (idle passes included) until done() holds or the time runs out;
// returns done().
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  if (done()) return true;
  QEventLoop loop;
  QElapsedTimer elapsed;
  elapsed.start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done() || elapsed.elapsed() > timeoutMs) loop.quit();
  });
  tick.start(2);
  loop.exec();
  return done();
}

}  // namespace ostrimo::test
