// Finding the record files of a chosen folder and probing each one's start to
// decide whether it is a trip.
//
// The folder's own "*.clb" files are probed; only when it holds none are its
// immediate subfolders searched (real directories, not links, whose names don't
// begin with "."). Names are taken in case-insensitive order. The accepted trips
// come out sorted by the time of their probe; the working directory never changes.
#pragma once

#include <optional>
#include <string>

#include "records/DiscoveryHost.h"
#include "records/RmcDecoding.h"
#include "records/TripRecord.h"

namespace jizdomat {

// The two messages discovery shows (UTF-8).
inline constexpr const char* kNoRecordsMessage = "Nenalezeny žádné záznamy.";
inline constexpr const char* kNoGpsDataMessage =
    "Nalezené záznamy neobsahují data z GPS přijímače, překonrolujte nastaveni GPS v OS Android !";

// The trips of the chosen folder in ascending nSortKey order (stable), possibly
// none; nothing when the folder can't be entered (then the host sees nothing).
std::optional<TripList> FindRecordFiles(const std::string& chosenFolder, DiscoveryHost& host);

// Probes the first entries of one file with a decoder of its own: up to 10 fixes
// of status "A" in at most 1000 entries. Gives the trip (strRecordFile, strFolder,
// nProbeFixes and nSortKey set) when at least 6 fixes were counted and the last
// one's time lies after 2007-01-01 00:00:00; nothing otherwise or when the file
// can't be opened.
std::optional<TripRecord> ProbeRecordFile(const std::string& recordFile, const std::string& folder, RmcMode mode);

}  // namespace jizdomat
