// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/SystemError.h"

using namespace ostrimo::platform;

TEST(SystemError, OperatingSystemErrorsMapOntoTheCodesTheLogicTellsApart) {
  struct Case {
    int err;
    ErrorCode code;
  } cases[] = {{EACCES, 5},   {EBUSY, 5},        {EWOULDBLOCK, 5}, {EBADF, 6}, {EINVAL, 87},
               {EEXIST, 183}, {ETIMEDOUT, 1460}, {ENOSPC, 112},    {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(FromErrno(c.err), c.code) << c.err;
}

TEST(SystemError, EveryDistinguishedCodeHasATextAndUnmappedErrnoKeepsTheSystemText) {
  for (ErrorCode code : {5u, 6u, 11u, 87u, 183u, 240u, 1460u}) {
    auto text = SystemErrorText(code);
    ASSERT_TRUE(text.has_value()) << code;
    EXPECT_FALSE(text->empty());
    EXPECT_EQ(text->find('\n'), std::string::npos);
  }
  // Files, folders and sockets share this text: serial advice does not belong in it.
  EXPECT_EQ(*SystemErrorText(5), "Access is denied.");
  ErrorCode unmapped = FromErrno(ENOLINK);
  EXPECT_EQ(unmapped, kErrnoBase + ENOLINK);
  EXPECT_EQ(*SystemErrorText(unmapped), std::string(strerror(ENOLINK)));
  EXPECT_FALSE(SystemErrorText(123456).has_value());
}
