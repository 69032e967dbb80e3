#include "records/Discovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "records/CalendarTime.h"
#include "records/RecordReader.h"

namespace jizdomat {

namespace {

// The probe looks no further than this into a file.
constexpr int kProbeFixes = 10;
constexpr int kProbeEntries = 1000;
// Accepting a file takes this many fixes of status "A".
constexpr int kMinProbeFixes = 6;
// Sort keys count from 2007-01-01 00:00:00; a file from before then is no trip.
constexpr CalendarTime kReferenceInstant{2007, 1, 1, 0, 0, 0};

struct FolderEntry {
    std::string strName;
    bool bRealDirectory = false;  // a directory itself, not a link to one
};

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Case-insensitive ordinal order, names differing only in case by their bytes,
// so the order never depends on how the directory lists them.
bool NameBefore(const FolderEntry& a, const FolderEntry& b)
{
    const std::string_view x = a.strName, y = b.strName;
    const auto upperLess = [](char p, char q) {
        return static_cast<unsigned char>(Upper(p)) < static_cast<unsigned char>(Upper(q));
    };
    if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), upperLess))
        return true;
    if (std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(), upperLess))
        return false;
    return x < y;
}

bool IsRecordFileName(std::string_view name)
{
    constexpr std::string_view kExtension = ".CLB";
    if (name.size() < kExtension.size())
        return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char c, char e) { return Upper(c) == e; });
}

// The folder's entries ("." and ".." left out) in name order; false when the
// folder can't be entered.
bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return false;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..")
            continue;
        FolderEntry entry{std::string(name)};
        if (e->d_type == DT_UNKNOWN) {
            struct stat st { };
            entry.bRealDirectory =
                ::fstatat(::dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        } else {
            entry.bRealDirectory = e->d_type == DT_DIR;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), NameBefore);
    return true;
}

// Why the file can't be opened for reading (the system's errno), or nothing.
std::optional<int> WhyUnreadable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    ::close(fd);
    return std::nullopt;
}

// Probes the folder's record files in name order; true when it has any. A file
// that can't be read is named in a warning: its trip would be missing unseen.
bool ProbeFolder(const std::string& searched, const std::vector<FolderEntry>& entries, const std::string& chosenFolder,
                 RmcMode mode, TripList& trips, DiscoveryHost& host)
{
    bool bAnyMatch = false;
    for (const FolderEntry& e : entries) {
        if (!IsRecordFileName(e.strName))
            continue;
        bAnyMatch = true;
        const std::string path = searched + "/" + e.strName;
        if (std::optional<TripRecord> trip = ProbeRecordFile(path, chosenFolder, mode))
            trips.push_back(std::move(*trip));
        else if (const std::optional<int> why = WhyUnreadable(path))
            host.ReportUnreadable({UnreadableRecords::Kind::RecordFile, path, *why});
    }
    return bAnyMatch;
}

}  // namespace

std::optional<TripRecord> ProbeRecordFile(const std::string& recordFile, const std::string& folder, RmcMode mode)
{
    RecordStream stream;
    if (!stream.Open(recordFile))
        return std::nullopt;
    TripRecord trip;
    trip.strRecordFile = recordFile;
    trip.strFolder = folder;

    // A decoder of its own: a file whose sentences never decode must not take
    // its fixes from the file probed before it. Within the file an entry that
    // does not decode repeats the last decoded fix.
    NMEA0183 decoder;
    RecordEntry entry;
    int nEvaluated = 0;
    const std::int64_t reference = SecondsSinceEpoch(kReferenceInstant);
    while (trip.nProbeFixes < kProbeFixes && nEvaluated < kProbeEntries && stream.IsGood() &&
           ReadRecordEntry(stream, entry)) {
        ++nEvaluated;
        if (!DecodeRmc(decoder, entry.text, mode) || decoder.Rmc.Status != FixStatus::Valid)
            continue;
        ++trip.nProbeFixes;
        CalendarTime fix;
        if (FixCalendarTime(decoder.Rmc.strDate, decoder.Rmc.strUtcTime, fix) == FixTimeCheck::Valid)
            trip.nSortKey = SecondsSinceEpoch(fix) - reference;
    }
    if (trip.nProbeFixes < kMinProbeFixes || trip.nSortKey <= 0)
        return std::nullopt;
    return trip;
}

std::optional<TripList> FindRecordFiles(const std::string& chosenFolder, DiscoveryHost& host)
{
    std::vector<FolderEntry> entries;
    if (!ListFolder(chosenFolder, entries))
        return std::nullopt;
    host.ResetRecordList();

    TripList trips;
    // The chosen folder's own files, with the probe's cut sentences; only when
    // it has none are its subfolders searched, one level deep.
    if (!ProbeFolder(chosenFolder, entries, chosenFolder, RmcCutAtChecksum, trips, host)) {
        if (entries.empty())
            host.ShowMessage(kNoRecordsMessage);
        for (const FolderEntry& e : entries) {
            if (!e.bRealDirectory || e.strName.front() == '.')
                continue;
            const std::string subfolder = chosenFolder + "/" + e.strName;
            std::vector<FolderEntry> files;
            if (ListFolder(subfolder, files))
                ProbeFolder(subfolder, files, chosenFolder, RmcWholeRest, trips, host);
            else
                host.ReportUnreadable({UnreadableRecords::Kind::Folder, subfolder, errno});
        }
    }
    if (trips.empty())
        host.ShowMessage(kNoGpsDataMessage);
    std::stable_sort(trips.begin(), trips.end(),
                     [](const TripRecord& a, const TripRecord& b) { return a.nSortKey < b.nSortKey; });
    return trips;
}

}  // namespace jizdomat
