// What discovery asks of the front end that started it: the two steps of
// finding the record files that the user sees.
#pragma once

#include <string>

namespace jizdomat {

// A record file or a subfolder that discovery could not read, with the
// system's errno: the run goes on without its trips.
struct UnreadableRecords {
    enum class Kind { RecordFile, Folder };
    Kind kind = Kind::RecordFile;
    std::string path;
    int error = 0;
};

class DiscoveryHost {
public:
    virtual ~DiscoveryHost() = default;
    // The folder has been entered: the list of record files starts empty.
    virtual void ResetRecordList() = 0;
    // A message box text ("Nenalezeny žádné záznamy." and the like), UTF-8.
    virtual void ShowMessage(const std::string& text) = 0;
    // A problem that does not end the run ("FILE:LINE: …"), UTF-8. The command
    // line prints it at once; the dialog gathers the warnings of a run into one
    // box at its end.
    virtual void ReportWarning(const std::string& message) = 0;
    // A record file or folder that cannot be read; the host words it as a warning.
    virtual void ReportUnreadable(const UnreadableRecords& what) = 0;
};

}  // namespace jizdomat
