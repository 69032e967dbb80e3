// One Nominatim answer, any bytes: the client's reading of the answer and of
// its result and addressparts nodes ends with a place or a failure status.
#include <cstdint>

#include <pugixml.hpp>

#include "nominatim/Nominatim.h"
#include "nominatim/NominatimAnswer.h"

using namespace jizdomat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CNominatim client;
    const std::string answer(reinterpret_cast<const char*>(data), size);

    // The steps of ReverseGeocode after the download.
    pugi::xml_document document;
    if (Failed(client.LoadDocument(document, answer))) {
        return 0;
    }
    try {
        const pugi::xml_node result = document.select_node("reversegeocode/result").node();
        const pugi::xml_node parts = document.select_node("reversegeocode/addressparts").node();
        CNominatimPlace place;
        place.Parse(result, parts);
    } catch (const XmlError&) {
    }
    return 0;
}
