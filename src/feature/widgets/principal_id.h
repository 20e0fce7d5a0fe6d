#pragma once

#include "feature/widgets/default_button.h"

namespace qn {

// "Copy Principal ID": copies the principal text to the clipboard, then confirms with a notification
// if the button is still shown.
class PrincipalId final : public DefaultButton {
    Q_OBJECT
public:
    explicit PrincipalId(QString principal, QWidget* parent = nullptr);

    void setPrincipal(const QString& principal) { m_principal = principal; }
    [[nodiscard]] QString principal() const { return m_principal; }

private:
    void copy();

    QString m_principal;
};

} // namespace qn
