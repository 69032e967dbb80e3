// Reading the Nominatim XML answer into the place record. A missing node is an
// error raised with its status (E_POINTER); the client turns raised errors into
// its result.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <exception>
#include <string>

#include "systemcalls/HResult.h"

namespace jizdomat {

class XmlError : public std::exception {
public:
    explicit XmlError(HRESULT status) : m_status(status) { }
    HRESULT Status() const { return m_status; }
    const char* what() const noexcept override { return "XML answer cannot be read"; }

private:
    HRESULT m_status;
};

// With no name, all character data of the node and its descendants; with a
// name, that of the node's first child element of that name, or empty.
std::string GetNodeText(const pugi::xml_node& node, const char* name = nullptr);
// The node's attribute of that name, or empty; the node must be an element.
std::string GetAttributeText(const pugi::xml_node& node, const char* name);

struct CNominatimPlace {
    std::string m_strPlaceId;
    std::int32_t m_nOsmType = 0;  // 1 node, 2 way, 3 relation, 0 anything else
    std::string m_strOsmId;
    std::string m_strDisplayName;  // the whole address in one line
    std::string m_strHouseNumber;
    std::string m_strRoad;
    std::string m_strVillage;
    std::string m_strTown;
    std::string m_strCity;
    std::string m_strCounty;
    std::string m_strPostcode;
    std::string m_strCountry;
    std::string m_strCountryCode;

    // Fills the record field by field from the answer's result and addressparts
    // nodes; a missing node raises E_POINTER when it is reached.
    void Parse(const pugi::xml_node& result, const pugi::xml_node& parts);
};

}  // namespace jizdomat
