// support_test.cpp -- the byte comparison every content check goes through: it must
// fail on any difference (a comparison that always passed would hide every fault)
// and say where the contents part.
#include "engine_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(SameBytes, FailsOnEveryKindOfDifferenceAndNamesTheFirstOffset) {
    const bytes big = random_bytes(1 << 20, 5);
    bytes changed = big;
    changed[700000] ^= 0x40;
    bytes cut = big;
    cut.resize(123456);
    struct comparison {
        const char* name;
        bytes got, expected;
        bool same;
        std::string message;  // a part of the failure text
    };
    const comparison cases[] = {
        {"equal megabyte", big, big, true, ""},
        {"both empty", {}, {}, true, ""},
        {"one byte changed", changed, big, false,
         "1048576 bytes, expected 1048576; first difference at offset 700000"},
        {"got cut short", cut, big, false,
         "123456 bytes, expected 1048576; first difference at offset 123456"},
        {"got longer", big, cut, false, "got:      @123448:"},
        {"nothing got", {}, to_bytes("ab"), false, "got:      @0: [end]\n  expected: @0: [61] 62"},
    };
    for (const comparison& c : cases) {
        SCOPED_TRACE(c.name);
        testing::AssertionResult result = same_bytes(c.got, c.expected);
        EXPECT_EQ(static_cast<bool>(result), c.same);
        EXPECT_NE(std::string(result.message()).find(c.message), std::string::npos)
            << result.message();
    }
    // The changed byte stands marked, with its neighbours, on both sides.
    char marked[16];
    std::snprintf(marked, sizeof marked, "[%02x]", changed[700000]);
    EXPECT_NE(std::string(same_bytes(changed, big).message()).find(marked), std::string::npos);
}

// The digest the kept files are held to: FIPS 180-4's examples, one block and two.
TEST(Sha256, GivesThePublishedDigests) {
    EXPECT_EQ(sha256_hex(to_bytes("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(to_bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
