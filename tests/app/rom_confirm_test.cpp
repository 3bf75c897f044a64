// The comparison behind the controller's confirmation of a rebuilt ROM: the same modules with
// the same bodies, the new logo in place of the old one, nothing more and nothing less.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/rom_confirm.h"
#include "romlib/romlib.h"
#include "rombuilder/rom_builder.h"
#include "rombuilder/rom_records.h"

namespace {

using qmtest::Bytes;

// The defaults describe the original ROM. A case edits one of these fields, or leaves them all
// alone, so the second ROM differs from the first in at most one respect.
struct Shape {
    Bytes logo = Bytes(40, 0x0E);
    Bytes one = Bytes(24, 0x01);
    bool two = true;
    bool three = false;
};

// The record module goes in last, so dropping `two` or adding `three` also changes how many
// modules stand before it.
Bytes MakeRom(const Shape& s) {
    qmtest::RomBuilder b = qmtest::BasicRom(0x40000, false);
    b.AddModule(qmtest::Module(0x0E, s.logo));
    b.AddModule(qmtest::Module(0x01, s.one).Ids(1, 2));
    if (s.two) b.AddModule(qmtest::Module(0x02, Bytes(8, 0x02)));
    if (s.three) b.AddModule(qmtest::Module(0x03, Bytes(8, 0x03)));
    b.AddModule(qmtest::StoredRecordModule(qmtest::RecordList(qmtest::BasicRecords(false))));
    return b.Build().bytes;
}

// Uses EXPECT because gtest's ASSERT macros return void and can't be used in a function with a
// result. A failed creation therefore still hands back a null handle.
RomImageHandle Parse(const Bytes& rom) {
    RomImageHandle image = RomCreate();
    EXPECT_NE(image, nullptr);
    if (image != nullptr) {
        EXPECT_EQ(RomParse(*image, rom), rom_status::kOk);
    }
    return image;
}

TEST(CompareRebuiltModules, NamesTheFirstDifference) {
    struct Case {
        const char* name;
        std::function<void(Shape&)> after;
        Bytes logo;  // the new logo the comparison is told of
        // Empty when the ROMs must compare equal, otherwise the start of the expected message.
        std::string found;
    };
    const Bytes newLogo(40, 0x0E);
    // The last two cases set the ROM against `c.logo`: one keeps 0x0E bytes while 0x0F is
    // announced, the other holds 36 bytes where 40 are announced.
    const Case cases[] = {
        {"same modules", [](Shape&) {}, newLogo, ""},
        {"a body changed", [](Shape& s) { s.one[5] = 0x55; }, newLogo, "module 01h"},
        {"a module missing", [](Shape& s) { s.two = false; }, newLogo, "module 02h is missing"},
        {"a module more", [](Shape& s) { s.three = true; }, newLogo, "module 03h at table index"},
        {"another logo", [](Shape&) {}, Bytes(40, 0x0F), "module 0Eh at table index"},
        {"the logo shorter", [](Shape& s) { s.logo.resize(36); }, newLogo, "module 0Eh at table index"},
    };
    const Bytes original = MakeRom(Shape{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RomImageHandle image = Parse(original);
        // The logo's index is passed in so that it stays out of the snapshot: four modules are
        // built and three are expected back.
        const std::vector<ModuleSnapshot> before =
            SnapshotModules(*image, RomFindModuleIndex(image.get(), 0x0E, 0, 0));
        EXPECT_EQ(before.size(), 3u);  // 0x01, 0x02 and the build-record module
        Shape shape;
        c.after(shape);
        const RomImageHandle after = Parse(MakeRom(shape));
        const std::string found = CompareRebuiltModules(before, *after, 0x0E, c.logo);
        if (c.found.empty()) {
            EXPECT_EQ(found, "");
        } else {
            // `rfind` from position 0 can only match at the start, so this is a prefix test and
            // the table index that follows is left open.
            EXPECT_EQ(found.rfind(c.found, 0), 0u) << found;
        }
    }
}

}  // namespace
