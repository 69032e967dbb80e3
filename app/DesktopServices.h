// Everything the main dialog asks of the desktop: the folder chooser, the file
// dialog, message boxes, opening a file or web page, and the globe viewer.
// The program uses QtDesktop; tests give the dialog their own answers.
// All of these are called on the GUI thread.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <string>

#include "viewer/RouteViewer.h"

class QWidget;

namespace jizdomat {

class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // The folder of record files: its absolute path, or nothing on cancel.
    virtual std::optional<QString> ChooseRecordFolder(QWidget* owner) = 0;
    // The trip-book workbook, existing or new: its absolute path, or nothing on cancel.
    virtual std::optional<QString> ChooseWorkbookFile(QWidget* owner) = 0;
    // Where to save the printable trip book: a path ending in ".pdf", or nothing
    // on cancel. The dialog opens at `suggested`, a folder and a file name.
    virtual std::optional<QString> ChoosePdfFile(QWidget* owner, const QString& suggested) = 0;
    // A message box with an OK button and no icon.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    // The error that ended a command.
    virtual void ShowError(QWidget* owner, const QString& text) = 0;
    // A question with the buttons Yes and No; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& text) = 0;
    // A file or web page, opened by the program the system associates with it;
    // a failure is not reported.
    virtual void OpenUrl(const QUrl& url) = 0;
    // Hands a complete KML file to the globe viewer.
    virtual ViewerResult ShowRoute(const std::string& kmlPath) = 0;
};

}  // namespace jizdomat
