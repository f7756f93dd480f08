#pragma once
// TAboutForm: the product, its version and where to find its makers.

#include <QDialog>

namespace quiba::app {

class TAboutForm : public QDialog {
public:
    static inline const QString WebSite = QStringLiteral("https://quiba.example.org/");
    static inline const QString SupportMail = QStringLiteral("support@quiba.example.org");

    explicit TAboutForm(QWidget* parent = nullptr);
};

}  // namespace quiba::app
