/*
 * Checks where ShowMessage sends its caption and text: to standard error by default, or to the
 * hook set with SetMessageHook, along with its context pointer.
 */
#include "platform/message_hook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shown {
  std::vector<std::string> lines;
};

void Record(void* context, const char* caption, const char* text) {
  static_cast<Shown*>(context)->lines.push_back(std::string(caption) + "|" + text);
}

TEST(MessageHook, DefaultWritesToStandardErrorAndInstalledHookReplacesIt) {
  testing::internal::CaptureStderr();
  plat::ShowMessage("Corvatt", "V 1.0");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Corvatt: V 1.0\n");

  Shown shown;
  plat::SetMessageHook(Record, &shown);
  testing::internal::CaptureStderr();
  plat::ShowMessage("Corvatt", "Status = 3");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shown.lines, std::vector<std::string>{"Corvatt|Status = 3"});

  // A null hook brings standard error back, even with a context given. It also ends the use of
  // shown, a local the hook must not outlive.
  plat::SetMessageHook(nullptr, &shown);
  testing::internal::CaptureStderr();
  plat::ShowMessage("A", "b");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "A: b\n");
  EXPECT_EQ(shown.lines.size(), 1u);
}

}  // namespace
