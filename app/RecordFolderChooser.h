// The chooser of the folder that holds the record files: a folder dialog
// titled "Vyběr složky záznamů" that shows the selected folder's full path
// below its list, the way a status line would.
#pragma once

#include <QString>
#include <optional>

class QFileDialog;
class QLabel;
class QWidget;

namespace jizdomat {

// The chosen folder's absolute path, or nothing on cancel.
std::optional<QString> RunRecordFolderChooser(QWidget* owner);

// Answers a change of the chooser's selection: the status line shows the path
// of the selected folder, or of the folder shown when nothing is selected.
void BrowseCallback(const QFileDialog& chooser, QLabel& status, const QString& selected);

}  // namespace jizdomat
