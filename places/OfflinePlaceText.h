// The place text the offline places give a position: the place's name when the
// position lies within its circle, else the name with the distance from the
// place's point in whole kilometres and the direction from it in the eight
// Czech compass points ("Brno (3 km JZ)"); "?" when no place is near enough.
#pragma once

#include <optional>
#include <string>

#include "places/OfflineGazetteer.h"

namespace jizdomat {

std::string OfflinePlaceText(const std::optional<GazetteerMatch>& match);

}  // namespace jizdomat
