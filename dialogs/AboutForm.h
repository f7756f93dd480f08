#pragma once
// TAboutForm: the product, its version and where to find its makers.

#include <QDialog>

namespace quiba::app {

class TAboutForm : public QDialog {
public:
    // The makers' web site, their support address and the product's own page (the
    // Help menu's "Quiba Home Page" opens the same page).
    static inline const QString WebSite = QStringLiteral("https://quiba.example.org/");
    static inline const QString SupportMail = QStringLiteral("support@quiba.example.org");
    static inline const QString ProductSite = QStringLiteral("https://quiba.example.org/quiba/");

    explicit TAboutForm(QWidget* parent = nullptr);
};

}  // namespace quiba::app
