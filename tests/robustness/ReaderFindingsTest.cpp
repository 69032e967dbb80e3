// Inputs that the fuzz targets (tests/fuzz) or the fault tests found to break a
// reader, each kept as the smallest case that showed the fault.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>

#include "geocoding/NominatimAnswer.h"

namespace jizdomat {
namespace {

// An answer whose result nests its text a million elements deep (7 MB): the
// text was gathered by one call per level and overflowed the stack.
TEST(NominatimAnswerFinding, DeeplyNestedResultTextIsGatheredWithoutOverflow)
{
    constexpr int kDepth = 1'000'000;
    std::string xml = "<reversegeocode><result place_id=\"1\">Brno, ";
    for (int i = 0; i < kDepth; ++i) {
        xml += "<a>";
    }
    xml += "Česko";
    for (int i = 0; i < kDepth; ++i) {
        xml += "</a>";
    }
    xml += "!</result></reversegeocode>";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str()));

    EXPECT_EQ(GetNodeText(document.child("reversegeocode").child("result")), "Brno, Česko!");
}

}  // namespace
}  // namespace jizdomat
