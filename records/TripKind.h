// Whether a trip was made on business or privately, as the trip book and the
// tax office tell them apart. None: nobody has said.
#pragma once

#include <string>
#include <string_view>

namespace jizdomat {

enum class TripKind { None, Business, Private };

// "business", "private" or "" as stored and typed on the command line.
inline std::string TripKindName(TripKind kind)
{
    return kind == TripKind::Business ? "business" : kind == TripKind::Private ? "private" : "";
}

// The kind a name gives; false for anything but "business", "private" and "".
inline bool TripKindFromName(std::string_view name, TripKind& kind)
{
    if (name == "business")
        kind = TripKind::Business;
    else if (name == "private")
        kind = TripKind::Private;
    else if (name.empty())
        kind = TripKind::None;
    else
        return false;
    return true;
}

// The words of the trip book's column Q.
inline std::string TripKindText(TripKind kind)
{
    return kind == TripKind::Business ? "služební" : kind == TripKind::Private ? "soukromá" : "";
}

inline TripKind TripKindFromText(std::string_view text)
{
    return text == "služební" ? TripKind::Business : text == "soukromá" ? TripKind::Private : TripKind::None;
}

}  // namespace jizdomat
