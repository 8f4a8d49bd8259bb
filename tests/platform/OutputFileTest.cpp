// SPDX-License-Identifier: GPL-3.0-or-later
// Output files named by the user: targets that are no regular file are refused and never written
// through, a whole file replaces the target or leaves it as it was, and a run log is appended to
// a regular file only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "platform/OutputFile.h"

namespace ostrimo::platform {
namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  OutputFileTest() {
    Put("victim", "another user's file\n");
    EXPECT_EQ(::symlink(Path("victim").c_str(), Path("link").c_str()), 0);
    EXPECT_EQ(::symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
    EXPECT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    EXPECT_TRUE(QDir(dir_.path()).mkdir("folder"));
  }
  std::string Path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
  }
  void Put(const std::string& name, const QByteArray& bytes) {
    QFile f(QString::fromStdString(Path(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Read(const std::string& name) const {
    QFile f(QString::fromStdString(Path(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
  }
  int EntryCount() const {
    return static_cast<int>(
        QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .size());
  }

  QTemporaryDir dir_;
};

struct Refused {
  const char* name;
  const char* why;
};
const Refused kRefused[] = {
    {"link", "a symbolic link"},
    {"dangling", "a symbolic link"},
    {"fifo", "a named pipe"},
    {"folder", "a folder"},
};

TEST_F(OutputFileTest, TargetsThatAreNoRegularFileAreRefusedAndNothingIsWrittenThroughThem) {
  const int entries = EntryCount();
  auto write = [](QIODevice& out) { return out.write("new\n") == 4; };
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.name);
    const std::string expected =
        "cannot write " + Path(c.name) + ": it is " + c.why + ", not a regular file";
    EXPECT_EQ(OutputTargetProblem(Path(c.name)), expected);
    std::string error;
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(WriteReplacing(Path(c.name), write, &error));
    EXPECT_EQ(error, expected);
    error.clear();
    bool called = false;
    EXPECT_FALSE(WriteReplacingByName(
        Path(c.name), [&](const QString&) { return called = true; }, &error));
    EXPECT_FALSE(called);
    EXPECT_EQ(error, expected);
    EXPECT_EQ(OpenAppendOutput(Path(c.name), &error), nullptr);
    EXPECT_EQ(error, expected);
    EXPECT_LT(took.elapsed(), 2000);
  }
  EXPECT_EQ(OutputTargetProblem("/dev/null"),
            "cannot write /dev/null: it is a device, not a regular file");
  EXPECT_EQ(Read("victim"), "another user's file\n");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("nowhere"))));
  EXPECT_EQ(EntryCount(), entries);  // no new file left behind
}

TEST_F(OutputFileTest, AWholeFileReplacesTheTargetOrLeavesItAsItWas) {
  Put("out", QByteArray(5000, 'x'));
  ASSERT_EQ(::chmod(Path("out").c_str(), 0640), 0);
  const int entries = EntryCount();
  std::string error;
  EXPECT_FALSE(WriteReplacing(
      Path("out"),
      [](QIODevice& out) {
        out.write("half");
        return false;  // a writer that fails part-way
      },
      &error));
  EXPECT_EQ(error, "cannot write " + Path("out") + ": the data could not be written");
  EXPECT_EQ(Read("out"), QByteArray(5000, 'x'));
  EXPECT_EQ(EntryCount(), entries);

  EXPECT_TRUE(WriteReplacing(Path("out"), [](QIODevice& out) { return out.write("new\n") == 4; }));
  EXPECT_EQ(Read("out"), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat(Path("out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the old file's permissions stay

  EXPECT_TRUE(WriteReplacingByName(Path("new.txt"), [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("named\n") == 6;
  }));
  EXPECT_EQ(Read("new.txt"), "named\n");
  EXPECT_EQ(EntryCount(), entries + 1);
  EXPECT_FALSE(WriteReplacing(
      Path("no/such/folder/out"), [](QIODevice&) { return true; }, &error));
  EXPECT_EQ(error, "cannot write " + Path("no/such/folder/out") + ": No such file or directory");
}

TEST_F(OutputFileTest, ALogIsAppendedToARegularFileOrCreated) {
  Put("run.log", "earlier run\n");
  for (const char* name : {"run.log", "new.log"}) {
    std::FILE* log = OpenAppendOutput(Path(name));
    ASSERT_NE(log, nullptr) << name;
    std::fputs("line\n", log);
    std::fclose(log);
  }
  EXPECT_EQ(Read("run.log"), "earlier run\nline\n");
  EXPECT_EQ(Read("new.log"), "line\n");
}

TEST_F(OutputFileTest, APipeWithAReaderIsRefusedToo) {
  // A reader makes the open succeed; the file's kind still refuses it.
  const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  EXPECT_EQ(OpenAppendOutput(Path("fifo"), &error), nullptr);
  EXPECT_EQ(error, "cannot write " + Path("fifo") + ": it is a named pipe, not a regular file");
  ::close(reader);
}

}  // namespace
}  // namespace ostrimo::platform
