// A library instance on the scripted platform, with one reader attached.
#pragma once

#include <gtest/gtest.h>

#include "bytes.h"
#include "device_spec.h"
#include "fake_platform.h"
#include "pellix_library.h"
#include "virtual_reader.h"

namespace reader {

// The path can be passed so that several readers on one platform stay distinguishable.
inline platform::FakeInterface readerInterface(sim::VirtualReader* reader,
                                               std::string path = "/fake/hidraw0")
{
    return sim::fakeInterfaceFor({.reader = reader}, std::move(path));
}

// Carries the ids and report lengths of a keyboard and no virtual reader. The feature length of 0
// leaves no room for a request.
inline platform::FakeInterface otherInterface(std::string path)
{
    platform::FakeInterface iface;
    iface.path = std::move(path);
    iface.vendorId = 0x046D;
    iface.productId = 0xC31C;
    iface.inputLength = 9;
    iface.outputLength = 2;
    iface.featureLength = 0;
    return iface;
}

class PellixTest : public ::testing::Test {
protected:
    void SetUp() override { hid.interfaces = {readerInterface(&reader)}; }

    // Opens the reader and forgets what the search did, so a test sees only
    // what its command does.
    void openReader()
    {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with a
        // closed library.
        ASSERT_EQ(library.open(), 0);
        // hid.probed is kept, so a test that rules out a new search compares its size before and
        // after the call.
        hid.transfers.clear();
        hid.sleeps.clear();
        trace.text.clear();
    }

    std::vector<uint8_t> lastSent() const
    {
        // Walks backwards to the latest write. Failed writes count too, as succeeded is not looked
        // at.
        for (auto it = hid.transfers.rbegin(); it != hid.transfers.rend(); ++it)
            if (it->kind == platform::FakeTransfer::Set) return it->report;
        return {};
    }

    size_t setCount() const
    {
        size_t count = 0;
        for (const auto& t : hid.transfers) count += t.kind == platform::FakeTransfer::Set;
        return count;
    }

    void expectSearchReleasedEverything() const
    {
        EXPECT_EQ(hid.openLists(), 0u);
    }

    sim::VirtualReader reader;
    platform::FakeHidPlatform hid;
    StringTraceSink trace;
    // Declared last because it is built from hid and trace, and so it is destroyed before them.
    PellixLibrary library{hid, &trace};
};

}  // namespace reader
