/*
 * Copies the texts of one parsed answer into a place record. The fields go through two readers,
 * which treat an absent node as an error but an absent child or attribute as empty text, since an
 * address need not have every part.
 */
#include "nominatim/NominatimAnswer.h"

#include <strings.h>

namespace jizdomat {

namespace {

// Walks the node's descendants in document order without recursion: a server's
// answer may nest elements deeper than the stack could follow.
void AppendCharacterData(const pugi::xml_node& node, std::string& text)
{
    pugi::xml_node child = node.first_child();
    while (child) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        // Children come before the next sibling: text "x", an element holding "y" and then text
        // "z" give "xyz".
        if (child.type() == pugi::node_element && child.first_child()) {
            child = child.first_child();
            continue;
        }
        // Climbs from the last child of an element until a sibling follows, but stops just below
        // the start node, so the walk never runs on into that node's own siblings.
        while (!child.next_sibling() && child.parent() != node)
            child = child.parent();
        child = child.next_sibling();
    }
}

std::int32_t OsmTypeFromWord(const std::string& word)
{
    if (strcasecmp(word.c_str(), "node") == 0)
        return 1;
    if (strcasecmp(word.c_str(), "way") == 0)
        return 2;
    if (strcasecmp(word.c_str(), "relation") == 0)
        return 3;
    return 0;
}

}  // namespace

std::string GetNodeText(const pugi::xml_node& node, const char* name)
{
    if (!node)
        throw XmlError(E_POINTER);
    const pugi::xml_node target = name ? node.child(name) : node;
    std::string text;
    if (target)
        AppendCharacterData(target, text);
    return text;
}

std::string GetAttributeText(const pugi::xml_node& node, const char* name)
{
    if (!node || node.type() != pugi::node_element)
        throw XmlError(E_POINTER);
    return node.attribute(name).value();
}

void CNominatimPlace::Parse(const pugi::xml_node& result, const pugi::xml_node& parts)
{
    // The result is read first: without it the record stays unchanged, while missing parts raise
    // the error only after the display name has been written.
    m_strPlaceId = GetAttributeText(result, "place_id");
    m_nOsmType = OsmTypeFromWord(GetAttributeText(result, "osm_type"));
    m_strOsmId = GetAttributeText(result, "osm_id");
    m_strDisplayName = GetNodeText(result);
    m_strHouseNumber = GetNodeText(parts, "house_number");
    m_strRoad = GetNodeText(parts, "road");
    m_strVillage = GetNodeText(parts, "village");
    m_strTown = GetNodeText(parts, "town");
    m_strCity = GetNodeText(parts, "city");
    m_strCounty = GetNodeText(parts, "county");
    m_strPostcode = GetNodeText(parts, "postcode");
    m_strCountry = GetNodeText(parts, "country");
    m_strCountryCode = GetNodeText(parts, "country_code");
}

}  // namespace jizdomat
