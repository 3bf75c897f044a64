/*
 * Checks which answer ShowMessage and ShowOutcome get from a scripted box, and which one comes
 * back when no box is installed. A ScopedMessageBox makes a HeadlessMessageBox current for as long
 * as the scope lives, then puts the previous box back. Answers are queued before the calls that
 * use them and taken in order, and each box shown is recorded with its request and answer for the
 * test to read back. The current box and the application name are shared state, so a test that
 * changes either has to restore it.
 */
#include <gtest/gtest.h>

#include "platform/headless_message_box.h"

namespace platform {
namespace {

TEST(HeadlessMessageBox, AnswersFromTheQueueThenTheFirstButton) {
    struct Case {
        MessageButtons buttons;
        // When false, nothing is queued and the case's queued value is only a filler.
        bool queue;
        MessageResult queued;
        MessageResult expected;
    };
    const Case cases[] = {
        {MessageButtons::kOkCancel, true, MessageResult::kCancel, MessageResult::kCancel},
        {MessageButtons::kYesNoCancel, true, MessageResult::kNo, MessageResult::kNo},
        {MessageButtons::kYesNoCancel, false, MessageResult::kOk, MessageResult::kYes},
        {MessageButtons::kOkCancel, false, MessageResult::kOk, MessageResult::kOk},
        // An answer the box does not offer is used up and the first button answers.
        {MessageButtons::kOk, true, MessageResult::kCancel, MessageResult::kOk},
        {MessageButtons::kYesNo, true, MessageResult::kOk, MessageResult::kYes},
    };
    for (const Case& c : cases) {
        // A new box for each case keeps the counts below at one box shown and no answer left over.
        HeadlessMessageBox box;
        ScopedMessageBox scope(box);
        if (c.queue) box.QueueAnswer(c.queued);
        EXPECT_EQ(ShowMessage("text", c.buttons), c.expected);
        EXPECT_EQ(box.PendingAnswers(), 0u);
        ASSERT_EQ(box.Shown().size(), 1u);
        EXPECT_EQ(box.Shown()[0].answer, c.expected);
    }
}

TEST(HeadlessMessageBox, RecordsEveryBoxInOrderWithTheApplicationNameAsTitle) {
    const std::string oldName = ApplicationName();
    SetApplicationName("quilmark-test");
    // Declared outside the block so that its records can still be read after the scope has ended.
    HeadlessMessageBox box;
    {
        ScopedMessageBox scope(box);
        box.QueueAnswer(MessageResult::kCancel);
        ShowMessage("first\n\tline", MessageButtons::kOkCancel);
        ShowMessage("second", MessageButtons::kYesNoCancel, MessageIcon::kQuestion);
        // Only the first call has a queued answer; this one and the one before fall back to their
        // first button.
        ShowMessage("third", MessageButtons::kOk, MessageIcon::kError);
    }
    // Restored before the first ASSERT, since a failing ASSERT leaves the function and would skip
    // it.
    SetApplicationName(oldName);

    ASSERT_EQ(box.Shown().size(), 3u);
    const auto& shown = box.Shown();
    EXPECT_EQ(shown[0].request.text, "first\n\tline");
    EXPECT_EQ(shown[0].request.title, "quilmark-test");
    // The first call passed no icon, so this is the default.
    EXPECT_EQ(shown[0].request.icon, MessageIcon::kWarning);
    EXPECT_EQ(shown[0].answer, MessageResult::kCancel);
    EXPECT_EQ(shown[1].request.buttons, MessageButtons::kYesNoCancel);
    EXPECT_EQ(shown[1].request.icon, MessageIcon::kQuestion);
    EXPECT_EQ(shown[2].request.icon, MessageIcon::kError);

    // Once the scope ends the built-in box is current again and this one sees nothing more.
    ShowMessage("not recorded");
    EXPECT_EQ(box.Shown().size(), 3u);
}

TEST(HeadlessMessageBox, ScopesNestAndRestoreThePreviousBox) {
    HeadlessMessageBox outer;
    HeadlessMessageBox inner;
    ScopedMessageBox outerScope(outer);
    {
        ScopedMessageBox innerScope(inner);
        ShowMessage("inner");
    }
    // The inner scope has ended, so this message goes to the outer box, which saw nothing of the
    // first one.
    ShowMessage("outer");
    ASSERT_EQ(inner.Shown().size(), 1u);
    ASSERT_EQ(outer.Shown().size(), 1u);
    EXPECT_EQ(outer.Shown()[0].request.text, "outer");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// With no box installed nobody is asked: nothing goes on and nothing is overwritten.
TEST(DefaultMessageBox, AnswersCancelOrNo) {
    // A box with only OK has nothing to refuse with. Where both No and Cancel are offered, Cancel
    // is the answer.
    const std::pair<MessageButtons, MessageResult> cases[] = {
        {MessageButtons::kOk, MessageResult::kOk},
        {MessageButtons::kOkCancel, MessageResult::kCancel},
        {MessageButtons::kYesNo, MessageResult::kNo},
        {MessageButtons::kYesNoCancel, MessageResult::kCancel},
        {MessageButtons::kSaveDiscardCancel, MessageResult::kCancel},
    };
    for (const auto& [buttons, expected] : cases) EXPECT_EQ(ShowMessage("text", buttons), expected);
}

// An outcome is shown message by message; a warning answered Cancel ends it there.
TEST(ShowOutcome, AsksEachWarningThenShowsTheErrors) {
    qm::Outcome outcome;
    outcome.Warn("first warning").Warn("second warning").Refuse("the error");
    // The first round accepts both warnings and reaches the error; the second cancels at the
    // second warning.
    for (const bool cancelSecond : {false, true}) {
        HeadlessMessageBox box;
        ScopedMessageBox scope(box);
        box.QueueAnswer(MessageResult::kOk);
        box.QueueAnswer(cancelSecond ? MessageResult::kCancel : MessageResult::kOk);
        // False in both rounds, once because of the error and once because of the cancel.
        EXPECT_FALSE(ShowOutcome(outcome));
        // Cancelling leaves two boxes, as the error is then not shown; otherwise there are two
        // warnings and the error.
        ASSERT_EQ(box.Shown().size(), cancelSecond ? 2u : 3u);
        EXPECT_EQ(box.Shown()[1].request.buttons, MessageButtons::kOkCancel);
        if (!cancelSecond) {
            EXPECT_EQ(box.Shown()[2].request.text, "the error");
            EXPECT_EQ(box.Shown()[2].request.buttons, MessageButtons::kOk);
        }
    }
    HeadlessMessageBox box;
    ScopedMessageBox scope(box);
    // No answer is queued, so the first button, OK, accepts the warning, and with no error the
    // outcome passes.
    EXPECT_TRUE(ShowOutcome(qm::Outcome().Warn("answered OK")));
}

}  // namespace
}  // namespace platform
