// The selection model without a window: tick rules and their exclusion,
// Clear, the double-click and the code extractions.
#include <gtest/gtest.h>

#include "selection_model.h"

namespace corvane {
namespace {

using reader::FormatList;
using Names = std::vector<std::string>;
using Codes = std::vector<uint8_t>;

// Drives a SelectionModel through ticks, Clear and double-clicks by box name, and checks the list
// it keeps, the boxes' own state, the status text and the codes extracted for the reader. The
// fixture gives each test a new model; tick looks a name up and changes its box, ticked reads it
// back, and tests needing another starting point build a second model. Box state and list are
// checked apart because Clear lets them differ. The last tests hold the name-to-code tables to a
// written-out copy and check lookups that ignore case.
class SelectionTest : public ::testing::Test {
protected:
    void tick(const char* name, bool ticked = true)
    {
        const auto box = model.boxOf(name);
        // Leaves only this helper on an unknown name; without the check the next line would
        // dereference an empty optional.
        ASSERT_TRUE(box) << name;
        model.setTicked(*box, ticked);
    }
    // The optional is dereferenced unchecked, so the name must be one the model has.
    bool ticked(const char* name) const { return model.isTicked(*model.boxOf(name)); }

    SelectionModel model;
};

TEST_F(SelectionTest, TicksAppendInOrderAndUntickRemoves)
{
    tick("MFD");
    tick("A");
    tick("MFL");
    EXPECT_EQ(model.selection(), (Names{"MFD", "A", "MFL"}));
    tick("A", false);
    EXPECT_EQ(model.selection(), (Names{"MFD", "MFL"}));
}

TEST_F(SelectionTest, A4UIDAnd7UIDTickIsRefusedWithItsStatusText)
{
    tick("MFD");
    tick("14H_Forward");
    EXPECT_FALSE(ticked("14H_Forward"));
    EXPECT_EQ(model.selection(), Names{"MFD"});
    EXPECT_EQ(model.statusText(), kExclusionMessage);
    tick("B8");  // the next tick change empties the status
    EXPECT_EQ(model.statusText(), "");

    SelectionModel other;
    other.setTicked(*other.boxOf("14H_Reverse"), true);
    other.setTicked(*other.boxOf("MFV"), true);
    EXPECT_FALSE(other.isTicked(*other.boxOf("MFV")));
    // The exclusion is between the 4UID and 7UID groups only; an ID name goes with either.
    other.setTicked(*other.boxOf("A"), true);
    EXPECT_EQ(other.selection(), (Names{"14H_Reverse", "A"}));
}

TEST_F(SelectionTest, RefusedTickRunsTheRuleTwiceAndNotifiesTheView)
{
    tick("MFD");
    std::vector<std::pair<size_t, bool>> seen;
    // Set after the first tick, so seen holds only what the refused tick causes.
    model.onTickChanged = [&](size_t box, bool t) { seen.emplace_back(box, t); };
    tick("14H_Forward");
    const size_t box = *model.boxOf("14H_Forward");
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, bool>>{{box, true}, {box, false}}));
}

TEST_F(SelectionTest, ClearLeavesThe7UIDGroupTicked)
{
    tick("A");
    tick("B13");
    model.clear();
    EXPECT_TRUE(model.selection().empty());
    EXPECT_FALSE(ticked("A"));

    tick("14H_Forward");
    model.clear();
    EXPECT_TRUE(model.selection().empty());
    EXPECT_TRUE(ticked("14H_Forward"));
    tick("MFD");
    // The list is empty here, so the refusal comes from the 7UID box still being ticked, not from
    // the list.
    EXPECT_FALSE(ticked("MFD"));
    // One box ticked but no codes: this is how Set IC(7UID) gets past its check for a ticked box
    // and sends an empty list.
    EXPECT_EQ(model.tickedCount(FormatList::Ic7), 1);
    EXPECT_EQ(model.mapWholeList(FormatList::Ic7), Codes{});
    tick("14H_Forward", false);  // deletes nothing
    tick("14H_Forward");
    EXPECT_EQ(model.selection(), Names{"14H_Forward"});
}

TEST_F(SelectionTest, DoubleClickUnticksTheRowsBox)
{
    tick("B13");
    tick("MFD");
    tick("MFR");
    model.doubleClick(0);
    EXPECT_FALSE(ticked("B13"));
    // The rows below move up, so MFR goes from row 2 to row 1.
    EXPECT_EQ(model.selection(), (Names{"MFD", "MFR"}));
    // "MFR": its widget is named otherwise; the model knows no widget names.
    model.doubleClick(1);
    EXPECT_FALSE(ticked("MFR"));
    EXPECT_EQ(model.selection(), Names{"MFD"});
    model.doubleClick(-1);  // no row selected
    model.doubleClick(5);
    EXPECT_EQ(model.selection(), Names{"MFD"});

    SelectionModel seven;
    seven.setTicked(*seven.boxOf("14H17D_Reverse"), true);
    seven.doubleClick(0);
    EXPECT_FALSE(seven.isTicked(*seven.boxOf("14H17D_Reverse")));
    EXPECT_TRUE(seven.selection().empty());
}

TEST_F(SelectionTest, SplitIntoICAndIDCodes)
{
    struct {
        std::vector<const char*> ticks;
        Codes ic, id;
    } cases[] = {
        {{"A", "MFD", "V", "MFL"}, {1, 7}, {1, 3}},
        {{"14H_Forward", "A"}, {}, {1}},
        {{}, {}, {}},
        {{"10H", "MFR", "S"}, {2}, {8, 7}},
    };
    for (const auto& c : cases) {
        SelectionModel m;
        for (const char* name : c.ticks) m.setTicked(*m.boxOf(name), true);
        // Codes follow tick order, not code order: 10H, MFR, S gives IC 2 and ID 8, 7. A 7UID name
        // lands in neither list and raises nothing, unlike in mapWholeList.
        EXPECT_EQ(m.splitICAndID().ic, c.ic);
        EXPECT_EQ(m.splitICAndID().id, c.id);
    }
}

TEST_F(SelectionTest, WholeListMappingAndItsFailure)
{
    tick("14H_Forward");
    tick("14H17D_Reverse");
    EXPECT_EQ(model.mapWholeList(FormatList::Ic7), (Codes{1, 4}));

    SelectionModel mixed;
    mixed.setTicked(*mixed.boxOf("A"), true);
    mixed.setTicked(*mixed.boxOf("14H_Forward"), true);
    try {
        // One name outside the requested table fails the whole mapping; the code of 14H_Forward is
        // not returned either.
        mixed.mapWholeList(FormatList::Ic7);
        FAIL() << "a name without a code must stop the mapping";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'' is not a valid integer value");
    }

    SelectionModel four;
    four.setTicked(*four.boxOf("MFD"), true);
    four.setTicked(*four.boxOf("MFR"), true);
    EXPECT_EQ(four.mapWholeList(FormatList::Ic), (Codes{1, 2}));
}

// The tables the window draws its codes from, entry by entry in their
// order: a wrong code sends the reader a format nobody chose.
TEST_F(SelectionTest, EveryNameOfEachTableMapsToItsCode)
{
    using Entries = std::vector<std::pair<std::string, uint8_t>>;
    const struct {
        const char* table;
        const reader::FormatTable& codes;
        Entries entries;
    } tables[] = {
        {"kIc", reader::formats::kIc,
         {{"MFD", 1}, {"MFR", 2}, {"MFV", 3}, {"8H_Forward", 4}, {"8H_Reverse", 5}, {"MFD9", 6},
          {"MFL", 7}}},
        {"kId", reader::formats::kId,
         {{"A", 1}, {"R", 2}, {"V", 3}, {"Ax", 4}, {"B13", 5}, {"B8", 6}, {"S", 7}, {"10H", 8}}},
        {"kIc7", reader::formats::kIc7,
         {{"14H_Forward", 1}, {"14H_Reverse", 2}, {"14H17D_Forward", 3}, {"14H17D_Reverse", 4}}},
    };
    for (const auto& t : tables) {
        Entries held;
        for (const auto& [name, code] : t.entries)
            EXPECT_EQ(t.codes.codeOf(name), code) << t.table << " " << name;
        for (const reader::Format& format : t.codes.formats)
            held.emplace_back(std::string(format.name), format.code);
        // Looking up the expected names cannot notice an extra or moved entry, so the table is
        // also read out whole and compared in order.
        EXPECT_EQ(held, t.entries) << t.table;
    }
}

TEST_F(SelectionTest, IDCodesOnlyAndTableLookupsIgnoreCase)
{
    tick("MFD");
    tick("Ax");
    tick("R");
    // MFD is passed over without an error. Set ID sends only the first code of such a list, here
    // 4.
    EXPECT_EQ(model.idCodesOnly(), (Codes{4, 2}));
    EXPECT_EQ(reader::formats::kId.codeOf("ax"), 4);
    EXPECT_EQ(reader::formats::kIc.codeOf("8h_reverse"), 5);
    // The text shown has AX and a trailing blank, though the table spells the name Ax.
    EXPECT_EQ(lfFormatName(4), "Setting LF Format AX ");
    EXPECT_FALSE(lfFormatName(9));
}

}  // namespace
}  // namespace corvane
