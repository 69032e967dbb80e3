// The desktop a test scripts: the answers the dialogs give, and a log of the
// boxes shown and of the files, pages and routes handed to other programs.
#pragma once

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include "app/DesktopServices.h"

namespace jizdomat::test {

class ScriptedDesktop final : public DesktopServices {
public:
    std::deque<std::optional<QString>> folderAnswers;    // one per chooser shown
    std::deque<std::optional<QString>> workbookAnswers;  // one per file dialog shown
    std::deque<std::optional<QString>> pdfAnswers;       // one per "save PDF" dialog shown
    std::function<void()> whileChoosingFolder;           // runs while the chooser is "open"
    std::deque<bool> yesNoAnswers;                       // one per question; unscripted: No
    ViewerResult viewerResult = ViewerResult::Shown;

    QStringList messages;  // "message: text", "error: text" or "question: text", in the order shown
    QList<QUrl> openedUrls;
    QStringList shownRoutes;
    QStringList suggestedPdfs;  // the path each "save PDF" dialog opened at
    int workbookDialogs = 0;

    std::optional<QString> ChooseRecordFolder(QWidget*) override
    {
        if (whileChoosingFolder)
            whileChoosingFolder();
        return Next(folderAnswers);
    }
    std::optional<QString> ChooseWorkbookFile(QWidget*) override
    {
        ++workbookDialogs;
        return Next(workbookAnswers);
    }
    std::optional<QString> ChoosePdfFile(QWidget*, const QString& suggested) override
    {
        suggestedPdfs << suggested;
        return Next(pdfAnswers);
    }
    void ShowMessage(QWidget*, const QString& text) override { messages << "message: " + text; }
    void ShowError(QWidget*, const QString& text) override { messages << "error: " + text; }
    bool AskYesNo(QWidget*, const QString& text) override
    {
        messages << "question: " + text;
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    void OpenUrl(const QUrl& url) override { openedUrls << url; }
    ViewerResult ShowRoute(const std::string& kmlPath) override
    {
        shownRoutes << QString::fromStdString(kmlPath);
        return viewerResult;
    }

private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers)
    {
        if (answers.empty())
            return std::nullopt;  // an unscripted dialog is cancelled
        std::optional<QString> answer;
        answer.swap(answers.front());
        answers.pop_front();
        return answer;
    }
};

}  // namespace jizdomat::test
