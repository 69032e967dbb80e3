// Reading the Nominatim XML answer. A missing node is an error raised with its
// status (E_POINTER); the client turns raised errors into its result.
#pragma once

#include <pugixml.hpp>

#include <exception>
#include <string>

#include "http/HResult.h"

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

}  // namespace jizdomat
