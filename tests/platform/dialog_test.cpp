// The dialog framework layer without a display: templates and dialog units, the headless
// window's control table and user actions, and file dialogs and their filters.
#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/headless_dialog.h"
#include "platform/headless_message_box.h"

namespace platform {
namespace {

// Builds the template the tests share. A kGroup flag on a radio button starts a group, so 20, 21
// and 22 form one and 30 stands alone. The check box 40 follows 30 without a kGroup flag, so only
// its kind keeps it out of that group.
DialogTemplate SmallTemplate() {
    DialogTemplate t;
    t.id = 7;
    t.caption = "Test";
    t.rect = {0, 0, 100, 50};
    const std::uint32_t child = style::kVisible | style::kChild;
    t.controls = {
        {10, ControlKind::kEdit, "", {1, 1, 50, 10}, child | style::kTabStop},
        {11, ControlKind::kStatic, "St", {1, 12, 50, 10}, child | style::kGroup},
        {20, ControlKind::kAutoRadio, "a", {1, 24, 20, 10}, child | style::kGroup},
        {21, ControlKind::kAutoRadio, "b", {1, 34, 20, 10}, child},
        {22, ControlKind::kAutoRadio, "c", {1, 44, 20, 10}, child},
        {30, ControlKind::kAutoRadio, "own group", {30, 24, 20, 10}, child | style::kGroup},
        {40, ControlKind::kAutoCheckBox, "box", {30, 34, 20, 10}, child | style::kTabStop},
        {kIdCancel, ControlKind::kDefPushButton, "Close", {60, 30, 30, 14}, child},
        {-1, ControlKind::kStatic, "label", {60, 1, 30, 10}, child},
    };
    return t;
}

// Records each command id before handing it to the base class, so the list also holds the command
// that ends the dialog.
class TestDialog : public Dialog {
public:
    explicit TestDialog(const DialogTemplate& t) : Dialog(t) {}
    std::vector<int> commands;
    void OnCommand(int id) override {
        commands.push_back(id);
        Dialog::OnCommand(id);
    }
    // Returning true uses the key up before the dialog's own handling, so Escape does not cancel
    // while swallowEscape is set.
    bool PreTranslateMessage(const WindowMessage& m) override {
        return swallowEscape && m.kind == WindowMessage::Kind::kKeyDown && m.key == kKeyEscape;
    }
    bool swallowEscape = false;
};

TEST(DialogTemplate, RadioGroupsEndAtTheNextGroupStart) {
    const DialogTemplate t = SmallTemplate();
    EXPECT_EQ(t.RadioGroup(20), (std::vector<int>{20, 21, 22}));
    EXPECT_EQ(t.RadioGroup(30), (std::vector<int>{30}));
    // Control 10 is an edit field, and a control that is no radio button has no group, not a group
    // of one.
    EXPECT_TRUE(t.RadioGroup(10).empty());
    // The start is found by going back from 22 over 21, neither of which has kGroup, to 20, which
    // has it.
    EXPECT_EQ(t.RadioGroupStart(22), 20);
    EXPECT_EQ(t.RadioGroupStart(30), 30);
    EXPECT_FALSE(t.RadioGroupStart(40).has_value());
}

TEST(DialogTemplate, DialogUnitsBecomePixelsFromTheFontsCharacterSize) {
    // MS Sans Serif 8 point at 96 dpi: 52 letters are 312 pixels wide, 13 pixels high.
    EXPECT_EQ(AverageCharWidth(312), 6);
    // 364 / 52 is exactly 7, while 350 / 52 is about 6.7, so the next case depends on the
    // rounding.
    EXPECT_EQ(AverageCharWidth(364), 7);
    EXPECT_EQ(AverageCharWidth(350), 7);  // 13.46 / 2 rounds up
    const DialogBaseUnits units{6, 13};
    // Horizontal units are quarters of the character width, vertical ones eighths of its height.
    // The left edge is 298 * 6 / 4 = 447 and the right edge 348 * 6 / 4 = 522, which leaves a
    // width of 75.
    const DialogRect r = MapDialogRect({298, 13, 50, 14}, units);
    EXPECT_EQ(r.x, 447);
    EXPECT_EQ(r.y, 21);
    EXPECT_EQ(r.width, 75);
    EXPECT_EQ(r.height, 23);  // bottom 44.2 -> 44, top 21.1 -> 21
    // 355 * 6 / 4 is 532.5 and rounds up to 533; 154 * 13 / 8 is 250.25 and rounds down to 250.
    EXPECT_EQ(DialogUnitsToPixels(355, 6, 4), 533);
    EXPECT_EQ(DialogUnitsToPixels(154, 13, 8), 250);
    // Neighbours that touch in dialog units touch in pixels, whatever the rounding.
    for (int base = 5; base < 12; ++base) {
        // The first rectangle ends at 7 + 53 = 60 and 3 + 11 = 14, where the second begins. Edges
        // have to be mapped, not sizes: at base 6 a width rounded by itself would give 11 + 80 =
        // 91, but the neighbour starts at 90.
        const DialogRect a = MapDialogRect({7, 3, 53, 11}, {base, base * 2});
        const DialogRect b = MapDialogRect({60, 14, 5, 5}, {base, base * 2});
        EXPECT_EQ(a.x + a.width, b.x);
        EXPECT_EQ(a.y + a.height, b.y);
    }
    // Characters are counted, not bytes: the two Chinese ones take three bytes each, so the string
    // is 8 bytes long.
    EXPECT_EQ(Utf8Length("选择 a"), 4u);
}

TEST(HeadlessDialog, ClicksFollowTheControlsKindAndState) {
    const DialogTemplate t = SmallTemplate();
    TestDialog d(t);
    HeadlessDialogHost host;
    host.Open(d);
    EXPECT_TRUE(host.Click(40));
    EXPECT_TRUE(host.Checked(40));
    EXPECT_TRUE(host.Click(40));
    EXPECT_FALSE(host.Checked(40));
    // A control has to be both enabled and visible to take a click; the two conditions are tried
    // one at a time.
    host.EnableControl(40, false);
    EXPECT_FALSE(host.Click(40));
    host.EnableControl(40, true);
    host.ShowControl(40, false);
    EXPECT_FALSE(host.Click(40));
    EXPECT_TRUE(host.Click(30));
    EXPECT_TRUE(host.Click(20));
    EXPECT_TRUE(host.Checked(30));  // another group keeps its check
    // Refused clicks send no command, so 40 appears twice although it was clicked four times.
    EXPECT_EQ(d.commands, (std::vector<int>{40, 40, 30, 20}));
    // The radio buttons are enabled too, but do not count as buttons here.
    EXPECT_EQ(host.EnabledButtons(), (std::vector<int>{kIdCancel}));
    // Labels with id -1 have no entry in the control table, so asking for one throws.
    EXPECT_THROW(host.State(-1), std::out_of_range);

    d.swallowEscape = true;
    host.PressKey(kKeyEscape);
    EXPECT_FALSE(host.Ended());
    d.swallowEscape = false;
    host.PressKey(kKeyEscape);
    EXPECT_EQ(host.Result(), kIdCancel);
    EXPECT_FALSE(host.Click(20));  // an ended dialog takes no more clicks
}

TEST(HeadlessDialog, RunModalRunsTheScriptAndDetaches) {
    const DialogTemplate t = SmallTemplate();
    TestDialog d(t);
    HeadlessDialogHost host;
    // The script plays the user while DoModal runs, and its click on Cancel supplies the id that
    // DoModal returns.
    host.SetModalScript([](HeadlessDialogHost& h) {
        h.SetControlText(10, "x");
        h.Click(kIdCancel);
    });
    EXPECT_EQ(d.DoModal(host), kIdCancel);
    EXPECT_FALSE(d.Attached());
    // Setting the edit field's text from the script sends no command.
    EXPECT_EQ(d.commands, std::vector<int>{kIdCancel});
}

TEST(FileDialog, FiltersInTheBarFormAndMatchingRegardlessOfCase) {
    // Descriptions and patterns alternate between single bars, and a double bar ends the list.
    EXPECT_EQ(ParseFilterString("BIOS ROM Files (*.rom)|*.rom||"),
              (std::vector<FileFilter>{{"BIOS ROM Files (*.rom)", "*.rom"}}));
    // A semicolon separates patterns within one filter and does not start a new filter.
    EXPECT_EQ(ParseFilterString("A|*.a|B|*.b;*.c||"),
              (std::vector<FileFilter>{{"A", "*.a"}, {"B", "*.b;*.c"}}));
    EXPECT_TRUE(ParseFilterString("").empty());
    // A description with no pattern after it yields no filter.
    EXPECT_TRUE(ParseFilterString("only a description||").empty());
    struct Case {
        const char* patterns;
        const char* name;
        bool match;
    };
    // "*.*" matches even a name without a dot, such as README, while "*.rom" needs the dot and
    // refuses "rom". A pattern has to cover the whole name, so "bios.rom.bak" fails.
    const Case cases[] = {
        {"*.rom", "BIOS.ROM", true},  {"*.rom", "bios.rom", true}, {"*.bmp", "LOGO.Bmp", true},
        {"*.rom", "bios.rom.bak", false}, {"*.rom", "rom", false}, {"*.*", "README", true},
        {"*.b;*.c", "x.C", true},     {"?.jpg", "a.jpg", true},    {"?.jpg", "ab.jpg", false},
        {"*a*b*c", "xaxbxc", true},   {"*a*b*c", "xaxbx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterMatches(c.patterns, c.name), c.match) << c.patterns << " " << c.name;
}

TEST(FileDialog, AnswersFromTheScriptCancelWhenEmptyAndRespectTheNameCapacity) {
    // This call has to come before the scope below, which installs an implementation.
    EXPECT_EQ(ShowFileDialog(FileDialogRequest{}), "");  // no implementation: cancelled
    HeadlessFileDialog dialog;
    ScopedFileDialog scope(dialog);
    FileDialogRequest request;
    request.kind = FileDialogKind::kSave;
    request.filters = {{"A", "*.a"}};
    request.nameCapacity = 8;
    dialog.QueueAnswer("/tmp/ab");   // 7 characters and the terminator: fits
    dialog.QueueAnswer("/tmp/abc");  // one too many
    dialog.QueueAnswer("");
    EXPECT_EQ(ShowFileDialog(request), "/tmp/ab");
    // The answer that is too long is used up and reported as a cancel, so the next call gets the
    // queued empty answer.
    EXPECT_EQ(ShowFileDialog(request), "");
    EXPECT_EQ(ShowFileDialog(request), "");
    EXPECT_EQ(ShowFileDialog(request), "");  // nothing queued: cancelled
    // Cancelled requests are recorded as well; the call made before the scope is not among them.
    ASSERT_EQ(dialog.Shown().size(), 4u);
    EXPECT_EQ(dialog.Shown()[0].kind, FileDialogKind::kSave);
    EXPECT_EQ(dialog.Shown()[0].filters, request.filters);
}

}  // namespace
}  // namespace platform
