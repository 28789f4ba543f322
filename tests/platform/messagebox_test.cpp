// Message boxes asked for below the widget layer.
#include <gtest/gtest.h>

#include "rvlMessageBox.h"

namespace {

TEST(MessageBox, WithoutAHookNothingIsConfirmed) {
  // SetMessageBoxHook returns the hook it replaces. Getting null back proves no earlier test left
  // a hook installed.
  ASSERT_EQ(SetMessageBoxHook(nullptr), nullptr);
  struct Case {
    int buttons, answer;
  } cases[] = {{mbOK, mrOk},           {mbOK | mbCancel, mrCancel}, {mbYes | mbNo, mrNo},
               {mbYes | mbNo | mbCancel, mrCancel}, {mbYes, mrNone}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    // Without a hook, the answer is the most cautious button offered: Cancel if present, otherwise
    // No, otherwise OK. With Yes alone, the answer is mrNone.
    EXPECT_EQ(ShowMessageBox(TrvlMsgKind::mkConfirmation, "错误", "Delete?", c.buttons), c.answer) << c.buttons;
    // Without a hook, the caption and text go to stderr as one line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "错误: Delete?\n");
  }
}

TEST(MessageBox, InstalledHookAnswers) {
  struct Hook : TrvlMessageBoxHook {
    int Show(TrvlMsgKind kind, const std::string& caption, const std::string& text, int buttons) override {
      seen = caption + "|" + text + "|" + std::to_string(buttons) + "|" + std::to_string(static_cast<int>(kind));
      return mrYes;
    }
    std::string seen;
  } hook;
  SetMessageBoxHook(&hook);
  EXPECT_EQ(ShowMessageBox(TrvlMsgKind::mkError, "错误", "Printer selected is not valid", mbYes | mbNo), mrYes);
  // The hook receives the button bits as one integer and the kind as its underlying value: mbYes |
  // mbNo is 12 and mkError is 2.
  EXPECT_EQ(hook.seen, "错误|Printer selected is not valid|12|2");
  // Removing the hook before the test ends keeps the stack-local hook from being called after it
  // is destroyed.
  EXPECT_EQ(SetMessageBoxHook(nullptr), &hook);
}

}  // namespace
