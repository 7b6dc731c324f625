// ASCII lower-casing eight bytes at a time, against the plain definition, for every ASCII byte
// at every place of a word and of the tail.
#include "platform/win/CodePage.h"

#include <gtest/gtest.h>

#include <string>

TEST(LowerAscii, EveryAsciiByteAtEveryPlaceAndNothingBeyond)
{
    for (int c = 0; c < 0x80; ++c) {
        for (size_t at = 0; at < 19; ++at) {
            std::string text(19, 'Q');
            text[at] = char(c);
            std::string expected(19, 'q');
            expected[at] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            std::string out(19, '\0');
            ASSERT_TRUE(LowerAscii(text, out.data())) << c << " at " << at;
            EXPECT_EQ(out, expected) << c << " at " << at;
        }
    }
    for (const size_t at : {0, 7, 8, 15, 16, 18}) {
        std::string text(19, 'a');
        text[at] = '\xC3';
        std::string out(19, '\0');
        EXPECT_FALSE(LowerAscii(text, out.data())) << at;
    }
}
