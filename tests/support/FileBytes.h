// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole file's bytes read or written in one step, for tests that compare files byte for byte.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ostrimo::test {

// Empty when the file cannot be read.
inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace ostrimo::test
