// What discovery asks of the front end that started it: the two steps of
// finding the record files that the user sees.
#pragma once

#include <string>

namespace jizdomat {

class DiscoveryHost {
public:
    virtual ~DiscoveryHost() = default;
    // The folder has been entered: the list of record files starts empty.
    virtual void ResetRecordList() = 0;
    // A message box text ("Nenalezeny žádné záznamy." and the like), UTF-8.
    virtual void ShowMessage(const std::string& text) = 0;
    // A problem that does not end the run ("FILE:LINE: …", a file that cannot
    // be read), UTF-8. The command line prints it at once; the dialog gathers
    // the warnings of a run into one box at its end.
    virtual void ReportWarning(const std::string& message) = 0;
};

}  // namespace jizdomat
