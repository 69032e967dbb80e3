// The desktop services of a real session: Qt's dialogs and QDesktopServices.
#pragma once

#include "app/DesktopServices.h"

namespace jizdomat {

class QtDesktop final : public DesktopServices {
public:
    std::optional<QString> ChooseRecordFolder(QWidget* owner) override;
    std::optional<QString> ChooseWorkbookFile(QWidget* owner) override;
    std::optional<QString> ChoosePdfFile(QWidget* owner, const QString& suggested) override;
    void ShowMessage(QWidget* owner, const QString& text) override;
    void ShowError(QWidget* owner, const QString& text) override;
    bool AskYesNo(QWidget* owner, const QString& text) override;
    void OpenUrl(const QUrl& url) override;
    ViewerResult ShowRoute(const std::string& kmlPath) override;
};

}  // namespace jizdomat
